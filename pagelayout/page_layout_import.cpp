// Import: the bridge's Pagelayout720MToLumo, the main window's copy of the page, a new editor.
#include <cstring>

#include "document/photo_group.h"
#include "editor/commands.h"
#include "editor/editor_support.h"
#include "editor/new_document.h"
#include "pagelayout/page_layout_rules.h"
#include "pagelayout/page_layout_support.h"

namespace lumo {
namespace {

// Deep copy: `to` gets the header and points at the bytes now held in `pixels`. A null picture,
// null pixels, or a stride or height below 1 leaves `to` as Clear left it, which Replace reads as
// no picture.
void CopyPicture(const PictureRecord* from, PictureRecord* to, std::vector<uint8_t>* pixels) {
  if (from == nullptr || from->pixels == nullptr || from->stride < 1 || from->height < 1) return;
  *to = *from;
  // Whole rows are copied, padding included: a stride of 3732 over 1840 rows is 6,866,880 bytes.
  pixels->assign(from->pixels,
                 from->pixels + std::size_t(from->stride) * std::size_t(from->height));
  to->pixels = pixels->data();
}

void EnableAfterImport(EditorHost& host) {
  using namespace command;
  for (int c : {kSave, kClose, kPreview, kAddTemplate, kAddMask, kAddGroupA})
    host.EnableCommand(c, true);
}

}  // namespace

PageModeCopy::PageModeCopy() {
  Clear();
}

// All members are reset together because record_, content_ and groups_ point into the others;
// emptying only the buffers would leave dangling pointers.
void PageModeCopy::Clear() {
  record_ = PageModeData{};
  content_ = PageContent{};
  template_ = PictureRecord{};
  mask_ = PictureRecord{};
  template_pixels_.clear();
  mask_pixels_.clear();
  groups_.clear();
  positions_.clear();
}

// Rebuilds the page in this object's own members, so that it can be read after the bridge has
// released its memory. `page` must not be this copy's own record, because Clear runs first. A page
// without content returns false and leaves the copy empty.
bool PageModeCopy::Replace(const PageModeData& page) {
  Clear();
  const PageContent* source = page.content;
  if (source == nullptr) return false;
  content_.size = sizeof(PageContent);
  content_.frame_count = source->frame_count;
  content_.group_count = source->group_count;
  content_.template_present = source->template_present;
  content_.mask_present = source->mask_present;
  CopyPicture(source->template_picture, &template_, &template_pixels_);
  if (template_.pixels != nullptr) content_.template_picture = &template_;
  CopyPicture(source->mask, &mask_, &mask_pixels_);
  if (mask_.pixels != nullptr) content_.mask = &mask_;
  if (IsPhotoGroup(source->group_count)) {
    const FrameGroup* from = source->first_group;
    for (uint32_t g = 0; g < source->group_count && from != nullptr; ++g, from = from->next) {
      FrameGroup group{};
      group.size = sizeof(FrameGroup);
      group.frame_width = from->frame_width;
      group.frame_height = from->frame_height;
      std::vector<FramePosition> positions;
      if (from->positions != nullptr)
        positions.assign(from->positions, from->positions + from->frame_count);
      // Counted from the copied positions, so a group with null positions gets 0 frames and the
      // count matches the array.
      group.frame_count = uint32_t(positions.size());
      groups_.push_back(group);
      positions_.push_back(std::move(positions));
    }
    // Linked only after the last push_back, since growing groups_ moves its elements and would
    // break pointers taken earlier. With three groups, 0 points to 1, 1 to 2, and 2 to null.
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      groups_[g].positions = positions_[g].empty() ? nullptr : positions_[g].data();
      groups_[g].next = g + 1 < groups_.size() ? &groups_[g + 1] : nullptr;
    }
    content_.first_group = groups_.empty() ? nullptr : groups_.data();
  }
  SetPageConstants(&record_);
  record_.orientation = page.orientation;
  // Copies 39 bytes; the 40th stays zero from Clear, so the name is terminated even when the
  // source fills its whole field.
  std::memcpy(record_.name, page.name, kPageNameCapacity - 1);
  record_.page_height = page.page_height;
  record_.page_width = page.page_width;
  record_.paper_code = page.paper_code;
  record_.content = &content_;
  return true;
}

// Flattens the group chain into page rectangles, in chain order. A group without frames or
// positions uses up no number: when groups 1 and 3 have frames and 2 has none, their frames come
// out numbered 1 and 2.
std::vector<ImportedFrame> ImportedFrames(const PageModeData& page) {
  std::vector<ImportedFrame> frames;
  const PageContent* content = page.content;
  if (content == nullptr) return frames;
  // Only the low byte counts: a stored 258 (0x102) gives a limit of 2, and 256 gives no frames.
  const std::size_t limit = content->frame_count & 0xFFu;
  const FrameGroup* group = content->first_group;
  uint32_t number = 0;  // of the last group that gave a frame
  for (uint32_t g = 1; g <= content->group_count && group != nullptr; ++g, group = group->next) {
    if (group->frame_count == 0 || group->positions == nullptr) continue;
    ++number;
    for (uint32_t i = 0; i < group->frame_count; ++i) {
      if (frames.size() >= limit) return frames;
      const FramePosition& p = group->positions[i];
      frames.push_back(
          {Rect{p.x, p.y, p.x + group->frame_width, p.y + group->frame_height}, number});
    }
  }
  return frames;
}

// Works in two stages: the bridge reads the file and `copy` takes the page over, then an editor is
// built from the copy once the bridge is gone. The outcome holds an editor only when both succeed;
// page_read alone means that the editor could not be opened.
PageLayoutImportOutcome ImportPageLayout(EditorHost& host, MemoryManager* memory,
                                         const std::string& path, PageLayoutDialogs& dialogs,
                                         PageModeCopy& copy, double fixed_zoom) {
  PageLayoutImportOutcome outcome;
  std::optional<std::string> refused;
  {
    BridgeBinding bridge(dialogs);
    if (Status loaded = bridge.Load(); !loaded) {
      host.ShowMessage(loaded.message(), kLibraryErrorCaption, MessageButtons::kOk);
      return outcome;
    }
    Result<void*> symbol = bridge.Symbol("Pagelayout720MToLumo");
    if (!symbol) {
      host.ShowMessage(kImportFunctionError + symbol.error(), "Error", MessageButtons::kOk);
      return outcome;
    }
    auto import = reinterpret_cast<Pagelayout720MToLumoFunction>(*symbol);
    PageModeData* page = nullptr;
    import(path.c_str(), &page);
    // No page from the bridge ends the import without a message from here.
    if (page == nullptr) return outcome;
    // The bridge refuses other sizes too; a page of no paper of the printer has no document.
    refused = PageSizeProblem(page->page_height, page->page_width);
    if (!refused) (void)copy.Replace(*page);
    // Comes after Replace, which still reads the bridge's memory, and runs for a refused page too.
    // A missing export is reported, but the import goes on.
    if (Result<void*> release = bridge.Symbol("ReleasePagelayout"))
      (void)reinterpret_cast<ReleasePagelayoutFunction> (*release)(page);
    else
      host.ShowMessage(kReleaseFunctionError + release.error(), "Error", MessageButtons::kOk);
  }
  if (refused) {
    host.ShowMessage(std::string(kOpenLayoutFileFailedText) + ": " + *refused, "Error",
                     MessageButtons::kOk);
    return outcome;
  }
  outcome.page_read = true;
  const PageModeData& page = copy.record();
  outcome.page_name.assign(page.name, strnlen(page.name, kPageNameCapacity - 1));

  BusyCursor busy(host);
  outcome.frames = ImportedFrames(page);
  const PageLayoutKind kind = *PageLayoutKindFor(page.page_height, page.page_width);
  const std::string title = *ImportTitle(outcome.page_name, page.page_height, page.page_width);
  // Swaps the bytes in the copy's own pixels, so the copy keeps the new order and a second call
  // would undo it. The mask is left alone.
  if (copy.template_picture() != nullptr) ExchangeRedBlue(*copy.template_picture());
  Result<std::unique_ptr<EditorWindow>> made =
      OpenEditorWindow(host, memory, kPrinter720M, PaperKind(kind.paper),
                       Orientation(kind.orientation), title, fixed_zoom);
  if (!made) {
    // Ends the busy cursor before the message box waits for the user.
    busy.Off();
    host.ShowMessage(std::string(kOpenLayoutFileFailedText) + "\n" + path + ": " +
                         PagePicturesProblem(made.status()),
                     "Error", MessageButtons::kOk);
    return outcome;
  }
  std::unique_ptr<EditorWindow> editor = std::move(*made);

  // The views borrow the copy's pixels; the optionals keep the headers alive for the call below.
  std::optional<RasterImage> templ, mask;
  if (copy.template_picture() != nullptr) templ = RasterView(*copy.template_picture());
  if (copy.mask() != nullptr) mask = RasterView(*copy.mask());
  (void)editor->SetTemplatePictures(templ ? &*templ : nullptr, mask ? &*mask : nullptr);
  editor->SetName(outcome.page_name);
  if (page.content != nullptr && (page.content->frame_count & 0xFFu) != 0 &&
      page.content->group_count != 0) {
    for (const ImportedFrame& frame : outcome.frames)
      (void)editor->AddPhotoFrame(frame.rect, frame.group);
  }
  EnableAfterImport(host);
  outcome.editor = std::move(editor);
  return outcome;
}

}  // namespace lumo
