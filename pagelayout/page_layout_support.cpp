/*
 * Connects the bridge library's plain C callbacks to the program's dialogs and holds the page
 * helpers for layout files. BridgeBinding fills a host record with the callbacks, Load hands it to
 * the library, and the destructor takes it back; in between, the bridge's calls reach
 * PageLayoutDialogs through the context pointer. The other functions keep no state: they match
 * page sizes to papers and titles, swap or view picture pixels, and examine a document's photo
 * groups.
 */
#include "pagelayout/page_layout_support.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "document/photo_group.h"
#include "pagelayout/page_layout_rules.h"

namespace lumo {
namespace {

// Returns 1 with a terminated path in `path`, or 0 when nothing was chosen or the path does not
// fit. `capacity` includes the terminator: with 260, a path of 259 bytes fits and one of 260 is
// refused.
uint8_t AskSavePath(void* context, const PagelayoutSaveDialog* dialog, char* path,
                    uint32_t capacity) {
  auto* dialogs = static_cast<PageLayoutDialogs*>(context);
  if (dialog == nullptr || path == nullptr || capacity == 0) return 0;
  std::optional<std::string> chosen =
      dialogs->AskSavePath(ParseBridgeFilter(dialog->filter ? dialog->filter : ""),
                           dialog->default_extension ? dialog->default_extension : "",
                           dialog->initial_name ? dialog->initial_name : "");
  // A path cut to fit would name another file.
  if (!chosen || chosen->size() >= capacity) return 0;
  std::memcpy(path, chosen->c_str(), chosen->size() + 1);
  return 1;
}

// Null strings become empty ones here, so the dialogs never receive a null pointer.
void ShowMessage(void* context, const char* text, const char* caption) {
  static_cast<PageLayoutDialogs*>(context)->ShowBridgeMessage(text ? text : "",
                                                              caption ? caption : "");
}

void ReportDetail(void* context, const char* text) {
  static_cast<PageLayoutDialogs*>(context)->ReportDetail(text ? text : "");
}

}  // namespace

// Matches the size in both directions against the paper table; index is the paper's place in it.
// 2140 high by 1544 wide gives index 1, portrait, and 1544 by 2140 gives index 1, landscape. No
// paper is square, so the order of the two tests does not matter.
std::optional<PageLayoutKind> PageLayoutKindFor(int32_t page_height, int32_t page_width) {
  int32_t index = 0;
  for (const PageLayoutPaper& paper : kPageLayoutPapers) {
    if (paper.height == page_height && paper.width == page_width)
      return PageLayoutKind{page_height, page_width, index, Index(kPortrait), paper.label};
    if (paper.width == page_height && paper.height == page_width)
      return PageLayoutKind{page_height, page_width, index, Index(kLandscape), paper.label};
    ++index;
  }
  return std::nullopt;
}

// An unknown size still gets a title, with the 4x6 label, whereas ImportTitle returns nothing for
// it.
std::string ExportTitle(const std::string& name, int32_t page_height, int32_t page_width) {
  if (std::optional<PageLayoutKind> kind = PageLayoutKindFor(page_height, page_width))
    return name + ".vpg --> P720M " + kind->label + " Photo";
  return name + " --> P720M 4x6 Photo";
}

std::optional<std::string> ImportTitle(const std::string& name, int32_t page_height,
                                       int32_t page_width) {
  std::optional<PageLayoutKind> kind = PageLayoutKindFor(page_height, page_width);
  if (!kind) return std::nullopt;
  return name + ".vpg  --> P720M " + kind->label + " Photo";
}

// Works in place on the pixels the record points to, even though the record is const; calling it
// twice restores them. Pictures that are not 24-bit are left alone.
void ExchangeRedBlue(const PictureRecord& picture) {
  // Compared in 64 bits because width times 3 can overflow 32. A stride shorter than the row would
  // let the swaps run into the next row.
  if (picture.pixels == nullptr || picture.bits != 24 || picture.width < 1 ||
      int64_t(picture.stride) < int64_t(picture.width) * 3)
    return;
  for (int32_t y = 0; y < picture.height; ++y) {
    uint8_t* row = picture.pixels + std::ptrdiff_t(y) * picture.stride;
    for (int32_t x = 0; x < picture.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
  }
}

// Marks the groups first and lists them afterwards, so the result is ascending and without
// duplicates: frames in groups 3, 1, 3 give 1, 3.
std::vector<uint32_t> ExportedGroups(const TemplateDocument& document) {
  bool present[kPhotoGroupCount + 1] = {};
  for (const LayerEntry* e = document.first(); e != nullptr; e = e->next())
    if (const PhotoFrame* frame = e->frame(); frame != nullptr && IsPhotoGroup(frame->group()))
      present[frame->group()] = true;
  std::vector<uint32_t> groups;
  for (uint32_t g = 1; g <= kPhotoGroupCount; ++g)
    if (present[g]) groups.push_back(g);
  return groups;
}

// The first frame met in each group sets the size for the rest, and the first mismatch is
// reported. Only width and height count, since a FrameGroup stores one size but a position for
// each frame.
Status CheckGroupFrameSizes(const TemplateDocument& document) {
  std::optional<Rect> first[kPhotoGroupCount + 1];
  for (const LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    const PhotoFrame* frame = e->frame();
    if (frame == nullptr || !IsPhotoGroup(frame->group())) continue;
    const Rect& r = frame->page_rect();
    // A reference, so that the assignment below is remembered for later frames of the group.
    std::optional<Rect>& seen = first[frame->group()];
    if (!seen) {
      seen = r;
      continue;
    }
    if (r.Width() == seen->Width() && r.Height() == seen->Height()) continue;
    const std::string group = GroupLetter(frame->group());
    auto size = [](const Rect& x) {
      return std::to_string(x.Width()) + " x " + std::to_string(x.Height());
    };
    return Status::Fail("photo frame " + std::to_string(r.left) + "," + std::to_string(r.top) +
                        "," + std::to_string(r.right) + "," + std::to_string(r.bottom) +
                        " of group " + group + " is " + size(r) + "; the frames of group " + group +
                        " are " + size(*seen) +
                        " (a page-layout file keeps one frame size a group)");
  }
  return Status::Ok();
}

// Reads pairs of label and pattern, each part closed by a bar. An unclosed pair is dropped:
// "A|*.a|B|*.b" gives only A with *.a.
std::vector<FileFilter> ParseBridgeFilter(const std::string& filter) {
  std::vector<FileFilter> out;
  std::size_t start = 0;
  while (start < filter.size()) {
    const std::size_t bar = filter.find('|', start);
    if (bar == std::string::npos) break;
    const std::size_t next = filter.find('|', bar + 1);
    if (next == std::string::npos) break;
    out.push_back({filter.substr(start, bar - start), filter.substr(bar + 1, next - bar - 1)});
    start = next + 1;
  }
  return out;
}

// The view shares the record's pixels, so it must not be used after they are freed.
RasterImage RasterView(const PictureRecord& picture) {
  RasterImage image;
  image.kind = picture.type;
  image.width = picture.width;
  image.height = picture.height;
  image.stride = picture.stride;
  image.planes = picture.planes;
  image.bits = picture.bits;
  image.pixels = picture.pixels;
  return image;
}

// The context is the caller's dialogs object, which must outlive this binding.
BridgeBinding::BridgeBinding(PageLayoutDialogs& dialogs) : dialogs_(dialogs) {
  host_.context = &dialogs_;
  host_.ask_save_path = &AskSavePath;
  host_.show_message = &ShowMessage;
  host_.report_detail = &ReportDetail;
}

BridgeBinding::~BridgeBinding() {
  // The host points at this object; a bridge loaded elsewhere too must not keep it.
  if (library_) {
    if (auto set =
            reinterpret_cast<SetPagelayoutHostFunction>(library_.Symbol("SetPagelayoutHost")))
      set(nullptr);
  }
}

Status BridgeBinding::Load() {
  library_ = SharedLibrary::Load(LUMO_PAGELAYOUT_LIBRARY);
  if (!library_) return Status::Fail(std::string(LUMO_PAGELAYOUT_LIBRARY) + library_.error());
  // Without this export the bridge shows no dialog and its messages go nowhere.
  if (auto set = reinterpret_cast<SetPagelayoutHostFunction>(library_.Symbol("SetPagelayoutHost")))
    set(&host_);
  return Status::Ok();
}

// Call after a successful Load; a null address is taken as a missing export.
Result<void*> BridgeBinding::Symbol(const char* name) const {
  void* address = library_.Symbol(name);
  if (address == nullptr) return Status::Fail(std::string("undefined symbol: ") + name);
  return address;
}

}  // namespace lumo
