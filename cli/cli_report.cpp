#include "cli/cli_report.h"

#include <cerrno>
#include <cstdlib>

#include "cli/lumo_cli.h"
#include "fileformat/file_io.h"
#include "imaging/picture_codec.h"

namespace lumo::cli {

std::string PictureFileProblem(const std::string& path, bool refused) {
  const PictureType type = PictureTypeFromName(path);
  if (type == PictureType::kUnknown)
    return "not a picture file this program reads (the name ends in none of .jpg, .jpeg, .bmp, "
           ".gif, .tif, .tiff, .png)";
  auto bytes = ReadFileBytes(path);
  if (!bytes) return bytes.error();
  auto decoder = OpenPictureDecoder(*bytes, type);
  if (!decoder) return decoder.error();
  const int bits = (*decoder)->info().bits;
  if (bits != 8 && bits != 24 && bits != 32)
    return "a picture of " + std::to_string(bits) + " bits per pixel; 8, 24 and 32 are read";
  auto decoded = DecodePicture(*bytes, type, 24);
  if (!decoded) return decoded.error();
  const PictureInfo& info = (*decoder)->info();
  const std::string what = std::to_string(info.width) + " x " + std::to_string(info.height) +
                           " pixels at " + std::to_string(bits) + " bits per pixel";
  if (refused) return what + ", refused for the reason above";
  return what + " read well, but the layer's pictures cannot be made from them (out of memory?)";
}

std::optional<long long> ParseWholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

int WritePictureOut(const Reporter& report, const std::string& path, PictureType type,
                    const RasterImage& picture) {
  auto bytes = EncodePicture(type, picture, 90);
  if (!bytes) {
    report.Reason(path, bytes.error());
    return kExitFailed;
  }
  if (Status written = WriteFileReplacing(PosixFileSystem(), path, *bytes); !written) {
    report.Reason(path, written.message());
    return kExitFailed;
  }
  return kExitSuccess;
}

}  // namespace lumo::cli
