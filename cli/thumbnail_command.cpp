// lumo thumbnail: a template file's embedded thumbnail as a picture, at most N pixels on its longer
// side; what a file manager's thumbnailer runs.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "cli/cli_report.h"
#include "cli/lumo_cli.h"
#include "cli/option_scanner.h"
#include "fileformat/template_file.h"
#include "imaging/picture_codec.h"
#include "platform/qk_scaler.h"

namespace lumo::cli {
namespace {

constexpr const char* kThumbnailUsage = "Usage: lumo thumbnail FILE OUT [--size N]\n";

// The thumbnail made smaller to fit `size`; a larger size keeps the stored one, which is all the
// file holds.
Result<PlainPicture> FitThumbnail(PlainPicture thumbnail, int32_t size) {
  const RasterImage& t = thumbnail.image();
  const int32_t longer = std::max(t.width, t.height);
  if (longer <= size) return thumbnail;
  const double scale = double(size) / longer;
  const int32_t width = std::max(1, int32_t(std::lround(t.width * scale)));
  const int32_t height = std::max(1, int32_t(std::lround(t.height * scale)));
  auto scaler = LoadComponent<ScalerObject>(kScalerLibrary);
  if (!scaler)
    return Status::Fail(std::string("the scaling component ") + kScalerLibrary + " is missing");
  int32_t rw = 0, rh = 0;
  if (!scaler->Prepare(width, height, 0.0f, &rw, &rh) || rw != width || rh != height)
    return Status::Fail("the scaler refused " + std::to_string(width) + " x " +
                        std::to_string(height));
  PlainPicture small = PlainPicture::Create(width, height, t.bits);
  if (!small) return OutOfMemory("the thumbnail");
  if (!scaler->Resample(t, small.image())) return Status::Fail("the scaler failed");
  return small;
}

}  // namespace

int ThumbnailCommand(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  const Reporter report(err, "thumbnail");
  std::vector<std::string> files;
  int32_t size = 0;  // 0: as stored
  for (OptionScanner scan(args); scan.Next();) {
    if (scan.Is("--size")) {
      const std::string text = scan.TakeValue().value_or("");
      const std::optional<long long> n = ParseWholeNumber(text);
      if (!n || *n < 1 || *n > 4096) {
        report.Say("--size needs a number of pixels, 1-4096");
        err << kThumbnailUsage;
        return kExitUsage;
      }
      size = int32_t(*n);
    } else if (scan.IsOption()) {
      report.Say("unknown option " + scan.arg());
      err << kThumbnailUsage;
      return kExitUsage;
    } else {
      files.push_back(scan.arg());
    }
  }
  if (files.size() != 2) {
    err << kThumbnailUsage;
    return kExitUsage;
  }
  const std::string& path = files[0];
  const std::string& output = files[1];
  // A file manager hands over a temporary name of its own, often without an extension: PNG.
  PictureType type = PictureTypeFromName(output.c_str());
  if (type == PictureType::kUnknown) type = PictureType::kPng;
  if (type != PictureType::kPng && type != PictureType::kBmp && type != PictureType::kJpeg) {
    report.Reason(output, "the thumbnail is written as .png, .bmp or .jpg");
    return kExitUsage;
  }
  // The transfer dialog's steps: open, check, thumbnail.
  TemplateFile file(nullptr);
  Status opened = file.OpenFile(path.c_str(), FileAccess::kRead);
  if (opened) opened = file.IsTemplateFile();
  if (!opened) {
    report.Reason(path, "no thumbnail: " + opened.message());
    return kExitFailed;
  }
  Result<PlainPicture> thumbnail = file.ReadThumbnail();
  if (!thumbnail) {
    report.Reason(path, thumbnail.code() == StatusCode::kOutOfMemory
                            ? thumbnail.error()
                            : "no thumbnail: " + thumbnail.error());
    return kExitFailed;
  }
  PlainPicture picture = std::move(*thumbnail);
  if (size > 0) {
    auto fitted = FitThumbnail(std::move(picture), size);
    if (!fitted) {
      report.Reason(path, fitted.error());
      return kExitFailed;
    }
    picture = std::move(*fitted);
  }
  return WritePictureOut(report, output, type, picture.image());
}

}  // namespace lumo::cli
