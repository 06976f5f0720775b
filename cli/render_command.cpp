// lumo render: a template file opened as Open does, its view picture written at a given zoom.
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "cli/cli_editor_host.h"
#include "cli/cli_report.h"
#include "cli/lumo_cli.h"
#include "cli/option_scanner.h"
#include "cli/page_layout_cli.h"
#include "editor/open_into_editor.h"
#include "fileformat/file_kind.h"
#include "imaging/picture_codec.h"

namespace lumo::cli {
namespace {

constexpr const char* kRenderUsage = "Usage: lumo render FILE OUT [--zoom Z]\n";
// A 6x9 page at this zoom is about 7400 x 11000 pixels, some 245 MB of view picture.
constexpr double kMaxZoom = 4.0;

}  // namespace

// The options, the number of files and the output's extension are checked before the template is
// opened, so a bad command line ends with the usage code and costs no rendering.
int RenderCommand(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  const Reporter report(err, "render");
  std::vector<std::string> files;
  double zoom = 1.0;
  for (OptionScanner scan(args); scan.Next();) {
    if (scan.Is("--zoom")) {
      char* end = nullptr;
      // A missing value becomes an empty string, which the test for an empty text below refuses.
      const std::string value = scan.TakeValue().value_or("");
      const char* text = value.c_str();
      zoom = std::strtod(text, &end);
      // strtod stops at the first character it cannot use, so "2x" leaves end on the x and is
      // refused. It also accepts "inf" and "nan", hence isfinite.
      if (*text == '\0' || *end != '\0' || !std::isfinite(zoom) || zoom <= 0 || zoom > kMaxZoom) {
        report.Say("--zoom needs a number above 0 and at most 4");
        err << kRenderUsage;
        return kExitUsage;
      }
    } else if (scan.IsOption()) {
      report.Say("unknown option " + scan.arg());
      err << kRenderUsage;
      return kExitUsage;
    } else {
      files.push_back(scan.arg());
    }
  }
  if (files.size() != 2) {
    err << kRenderUsage;
    return kExitUsage;
  }
  const std::string& path = files[0];
  const std::string& output = files[1];
  const PictureType type = PictureTypeFromName(output.c_str());
  if (type != PictureType::kPng && type != PictureType::kBmp && type != PictureType::kJpeg) {
    report.Reason(output, "the view is written as .png, .bmp or .jpg");
    return kExitUsage;
  }

  // Locals are destroyed in reverse order: the opened editor goes first, then the host and the
  // memory manager it was opened with.
  std::optional<ImportedPageLayout> imported;
  std::unique_ptr<MemoryManager> memory;
  std::optional<CliEditorHost> host;
  OpenIntoEditorOutcome opened;
  if (NameEndsWithKind(path, "vpg")) {
    imported = ImportForCli("render", path, zoom, err);
    if (!imported) return kExitFailed;
  } else {
    memory = StartMemoryManager(report);
    if (!memory) return kExitFailed;
    host.emplace(report);
    opened = OpenIntoEditor(*host, memory.get(), path, zoom);
    if (!opened.editor) {
      // A refused file's message already names it and the reason.
      if (host->messages == 0) report.Reason(path, opened.detail);
      return kExitFailed;
    }
  }
  // One of the two holds an editor here, since both branches above return on failure. The view
  // picture is borrowed from its document, so the owners must live until it is written.
  EditorWindow& editor = imported ? *imported->editor : *opened.editor;
  const RasterImage* view = editor.document()->GetViewPicture();
  if (view == nullptr) {
    report.Reason(path, "no view picture at zoom " + std::to_string(zoom));
    return kExitFailed;
  }
  return WritePictureOut(report, output, type, *view);
}

}  // namespace lumo::cli
