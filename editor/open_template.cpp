#include "editor/open_template.h"

namespace lumo {
namespace {

OpenTemplateOutcome Refuse(const char* message, std::string detail) {
  OpenTemplateOutcome outcome;
  outcome.message = message;
  outcome.detail = std::move(detail);
  return outcome;
}

// The steps after the file is open, in the opener's order.
OpenTemplateOutcome ReadOpened(TemplateFile& file, std::string_view name) {
  OpenedTemplate t;
  if (!file.IsTemplateFile()) return Refuse(kFormatErrorMessage, file.last_error());
  if (!file.ReadHeader(&t.flags, &t.frame_count, &t.group_count))
    return Refuse(kFormatErrorMessage, file.last_error());
  if (t.frame_count == 0 || t.group_count == 0)
    return Refuse(kFormatErrorMessage, "the header gives " + std::to_string(t.frame_count) +
                                           " frames in " + std::to_string(t.group_count) +
                                           " groups; both must be above 0");
  const FileKind& kind = OpenKindForName(name);
  t.kind = NameKind(name);
  t.printer = kind.open_printer;
  t.paper = kind.open_paper;
  t.orientation = kind.open_orientation;
  t.legacy = file.legacy();
  (void)file.SetKind(t.printer, t.paper);
  if (!file.ReadPictures(&t.template_picture, &t.mask, &t.watermark, &t.gold))
    return Refuse(kFormatErrorMessage, file.last_error());
  // Only the header says whether a layer is there: a legacy watermark chunk after the frames is
  // read but not used.
  if (!(t.flags & kFlagWatermark)) t.watermark.Reset();
  if (!(t.flags & kFlagGold)) t.gold.Reset();
  if (!t.template_picture) return Refuse(kFormatErrorMessage, "the file has no template picture");
  if (!t.mask) return Refuse(kFormatErrorMessage, "the file has no mask picture");
  if (!file.ReadFrames(&t.frames, t.template_picture.image().width))
    return Refuse(kFormatErrorMessage, file.last_error());
  if (!t.legacy) {
    // Open itself never looks at the thumbnail, so a bad one does not refuse the file.
    if (!file.ReadThumbnail(&t.thumbnail))
      t.thumbnail_problem = file.last_error();
    else if (!t.thumbnail)
      t.thumbnail_problem = "out of memory for the thumbnail";
    (void)file.ReadTagTable(&t.tags);
  }
  OpenTemplateOutcome outcome;
  outcome.opened = std::move(t);
  return outcome;
}

// The caller names the file.
OpenTemplateOutcome RefusePageLayout() {
  return Refuse("", "a page-layout file; it opens through the page-layout import");
}

}  // namespace

OpenTemplateOutcome OpenTemplate(const std::string& path, FileSystem* files) {
  if (OpenKindForName(path).page_layout) return RefusePageLayout();
  TemplateFile file(nullptr, files);
  if (!file.OpenFile(path.c_str(), false)) return Refuse(kCantOpenMessage, file.last_error());
  return ReadOpened(file, path);
}

OpenTemplateOutcome OpenTemplateBytes(std::span<const uint8_t> bytes, std::string_view name) {
  if (OpenKindForName(name).page_layout) return RefusePageLayout();
  TemplateFile file(nullptr);
  if (!file.OpenMemory(bytes, name)) return Refuse(kCantOpenMessage, file.last_error());
  return ReadOpened(file, name);
}

}  // namespace lumo
