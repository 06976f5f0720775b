/*
 * Reads a template from a path or from memory into an OpenedTemplate, or into a message and detail
 * saying why not. Both entry points turn away page-layout names, open a TemplateFile, choose how
 * its streams are decoded and pass it to ReadOpened, which calls the reader in a fixed order and
 * stops at the first problem that matters. OpenTemplateAhead runs the same work on a thread, and
 * joining that thread is what makes its outcome readable.
 */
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
  if (Status s = file.IsTemplateFile(); !s) return Refuse(kFormatErrorMessage, s.message());
  Result<TemplateHeader> header = file.ReadHeader();
  if (!header) return Refuse(kFormatErrorMessage, header.error());
  t.flags = header->flags;
  t.frame_count = header->frame_count;
  t.group_count = header->group_count;
  if (t.frame_count == 0 || t.group_count == 0)
    return Refuse(kFormatErrorMessage, "the header gives " + std::to_string(t.frame_count) +
                                           " frames in " + std::to_string(t.group_count) +
                                           " groups; both must be above 0");
  // Printer, paper and orientation follow from the name alone, not from the header.
  const FileKind& kind = OpenKindForName(name);
  t.kind = NameKind(name);
  t.printer = kind.open_printer;
  t.paper = kind.open_paper;
  t.orientation = kind.open_orientation;
  t.legacy = file.legacy();
  (void)file.SetKind(t.printer, t.paper);
  Result<TemplatePictures> pictures = file.ReadPictures();
  if (!pictures) return Refuse(kFormatErrorMessage, pictures.error());
  t.template_picture = std::move(pictures->template_picture);
  t.mask = std::move(pictures->mask);
  t.watermark = std::move(pictures->watermark);
  t.gold = std::move(pictures->gold);
  // Only the header says whether a layer is there: a legacy watermark chunk after the frames is
  // read but not used.
  if (!(t.flags & kFlagWatermark)) t.watermark.Reset();
  if (!(t.flags & kFlagGold)) t.gold.Reset();
  if (!t.template_picture) return Refuse(kFormatErrorMessage, "the file has no template picture");
  if (!t.mask) return Refuse(kFormatErrorMessage, "the file has no mask picture");
  // The frame reader takes the template picture's width, so the pictures must be read and checked
  // first.
  Result<std::vector<FrameRecord>> frames = file.ReadFrames(t.template_picture.image().width);
  if (!frames) return Refuse(kFormatErrorMessage, frames.error());
  t.frames = std::move(*frames);
  if (!t.legacy) {
    // Open itself never looks at the thumbnail, so a bad one does not refuse the file.
    Result<PlainPicture> thumbnail = file.ReadThumbnail();
    if (thumbnail)
      t.thumbnail = std::move(*thumbnail);
    else
      t.thumbnail_problem = thumbnail.error();
    // A tag table that cannot be read leaves the tags empty and, unlike the thumbnail, records no
    // reason.
    if (Result<std::vector<TagEntry>> tags = file.ReadTagTable()) t.tags = std::move(*tags);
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

OpenTemplateOutcome OpenTemplate(const std::string& path, FileSystem* files,
                                 StreamDecoding decoding) {
  // Tested before opening, so the answer is the same whether or not the file exists.
  if (OpenKindForName(path).page_layout) return RefusePageLayout();
  TemplateFile file(nullptr, files);
  if (Status s = file.OpenFile(path.c_str(), FileAccess::kRead); !s)
    return Refuse(kCantOpenMessage, s.message());
  file.DecodeInParallel(decoding == StreamDecoding::kSideBySide);
  return ReadOpened(file, path);
}

OpenTemplateOutcome OpenTemplateBytes(std::span<const uint8_t> bytes, std::string_view name,
                                      StreamDecoding decoding) {
  if (OpenKindForName(name).page_layout) return RefusePageLayout();
  TemplateFile file(nullptr);
  if (Status s = file.OpenMemory(bytes, name); !s) return Refuse(kCantOpenMessage, s.message());
  file.DecodeInParallel(decoding == StreamDecoding::kSideBySide);
  return ReadOpened(file, name);
}

// The thread works on this object's own members, which is why the class cannot be copied. It
// writes outcome_ without a lock, so nothing may read outcome_ before the join.
OpenTemplateAhead::OpenTemplateAhead(std::string path) : path_(std::move(path)) {
  try {
    reader_ = std::thread(
        [this] { outcome_ = OpenTemplate(path_, nullptr, StreamDecoding::kSideBySide); });
  } catch (...) {  // no thread: Take() reads the file
  }
}

// Destroying a std::thread that is still joinable ends the program, so when Take() was not called
// this waits for the read to finish.
OpenTemplateAhead::~OpenTemplateAhead() {
  if (reader_.joinable()) reader_.join();
}

OpenTemplateOutcome OpenTemplateAhead::Take() {
  // Not joinable means that no thread started, or that an earlier Take() already joined it; a
  // second call would therefore read the file again.
  if (reader_.joinable())
    reader_.join();
  else
    outcome_ = OpenTemplate(path_, nullptr, StreamDecoding::kSideBySide);
  return std::move(outcome_);
}

}  // namespace lumo
