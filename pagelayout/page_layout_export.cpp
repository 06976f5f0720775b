// Export: the composed document as a PageModeData, handed to the bridge's LumoTo720MPagelayout.
#include <cstring>

#include "editor/editor_support.h"
#include "pagelayout/page_layout_rules.h"
#include "pagelayout/page_layout_support.h"
#include "settings/localisation.h"

namespace lumo {

namespace {

// Every block of the page the program hands over: the bridge only changes the mask in place,
// the name and the paper code.
struct ExportPage {
  // The record, content and groups point at one another inside this object, so it must stay where
  // it is once they are linked and outlive the bridge call.
  PageModeData record{};
  PageContent content{};
  PictureRecord template_picture{};
  PictureRecord mask{};
  std::vector<FrameGroup> groups;
  std::vector<std::vector<FramePosition>> positions;
};

// Describes the image without copying it: the pixels remain the image's own, so it has to live as
// long as the record is used, and changes made through the record show in the image.
PictureRecord RecordOf(const RasterImage& image) {
  PictureRecord record{};
  record.type = image.kind;
  record.width = image.width;
  record.height = image.height;
  record.stride = image.stride;
  record.planes = image.planes;
  record.bits = image.bits;
  record.pixels = image.pixels;
  return record;
}

// Gathers the frames of each exported group in layer order. `numbers` closes up gaps: with groups
// 1 and 3 in use, their frames land in records 0 and 1.
void BuildGroups(const TemplateDocument& document, const std::vector<uint32_t>& numbers,
                 ExportPage& page) {
  const uint32_t count = uint32_t(numbers.size());
  // Both vectors get their final length at once, because the groups are linked by address and
  // growing the vector later would break those links.
  page.groups.assign(count, FrameGroup{});
  page.positions.assign(count, {});
  for (uint32_t g = 1; g <= count; ++g) {
    FrameGroup& group = page.groups[g - 1];
    std::vector<FramePosition>& positions = page.positions[g - 1];
    for (const LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
      const PhotoFrame* frame = e->frame();
      if (frame == nullptr || frame->group() != numbers[g - 1]) continue;
      const Rect& r = frame->page_rect();
      if (positions.empty()) {
        // A group record has room for one frame size, so it is taken from the group's first frame;
        // later frames add only their position.
        group.frame_width = r.Width();
        group.frame_height = r.Height();
      }
      positions.push_back({r.left, r.top});
    }
    group.size = sizeof(FrameGroup);
    group.frame_count = uint32_t(positions.size());
    // Taken after the last push_back, since each one may move the positions to a new block.
    group.positions = positions.empty() ? nullptr : positions.data();
    group.next = g < count ? &page.groups[g] : nullptr;
  }
  page.content.first_group = count > 0 ? page.groups.data() : nullptr;
}

// The busy cursor is off while the bridge shows its dialog or a message.
class QuietDialogs : public PageLayoutDialogs {
 public:
  QuietDialogs(PageLayoutDialogs& inner, EditorHost& host) : inner_(inner), host_(host) {}
  std::optional<std::string> AskSavePath(const std::vector<FileFilter>& filters,
                                         const std::string& extension,
                                         const std::string& name) override {
    // Off for as long as the user is choosing, then on again because the bridge is still working
    // when the dialog returns.
    host_.SetBusy(false);
    std::optional<std::string> path = inner_.AskSavePath(filters, extension, name);
    host_.SetBusy(true);
    return path;
  }
  void ShowBridgeMessage(const std::string& text, const std::string& caption) override {
    host_.SetBusy(false);
    inner_.ShowBridgeMessage(text, caption);
    host_.SetBusy(true);
  }
  void ReportDetail(const std::string& text) override { inner_.ReportDetail(text); }

 private:
  PageLayoutDialogs& inner_;
  EditorHost& host_;
};

}  // namespace

// Builds the page from the composed document, loads the bridge and lets it write the file. When
// the document lacks what is needed, it returns quietly with both flags false; a bridge that
// cannot be loaded or called is reported in a message box.
PageLayoutExportOutcome ExportPageLayout(EditorWindow& editor, PageLayoutDialogs& dialogs) {
  PageLayoutExportOutcome outcome;
  TemplateDocument* document = editor.document();
  if (document == nullptr) return outcome;
  const LayerEntry* templ = document->FindLayer(kTemplateName);
  const PictureLayer* picture = templ != nullptr ? templ->picture() : nullptr;
  const LayerEntry* shape = document->FindLayer(kFrameName);
  // Both low bits of the loaded state must be set: 3 and 7 pass, 1 and 2 do not. At least one
  // photo frame is needed as well.
  if (picture == nullptr || (picture->LoadedState() & 3) != 3 || shape == nullptr ||
      shape->frame() == nullptr)
    return outcome;

  EditorHost& host = editor.host();
  // Off before any message of the program.
  BusyCursor busy(host);
  ExportPage page;
  PageModeData& record = page.record;
  SetPageConstants(&record);
  record.orientation = uint8_t(editor.orientation());
  const PageSize size = document->GetPageSize();
  record.page_height = int32_t(size.height);
  record.page_width = int32_t(size.width);
  const std::string name = CutPageName(editor.name());
  // No terminator is copied; the zero that ends the name comes from the zero-filled record, so
  // CutPageName has to leave room for it.
  std::memcpy(record.name, name.data(), name.size());
  record.content = &page.content;

  page.content.size = sizeof(PageContent);
  page.content.frame_count = uint32_t(document->CountLayers(kFrameName));
  const std::vector<uint32_t> groups = ExportedGroups(*document);
  page.content.group_count = uint32_t(groups.size());
  // Without a composed picture the present flag stays 0 and the pointer null, the pair a reader of
  // the record expects; the mask below is handled alike.
  if (const RasterImage* composed = editor.composed_picture().get()) {
    page.template_picture = RecordOf(*composed);
    page.content.template_present = 1;
    page.content.template_picture = &page.template_picture;
    // The engine takes red first.
    ExchangeRedBlue(page.template_picture);
  }
  if (const RasterImage* composed = editor.composed_mask().get()) {
    page.mask = RecordOf(*composed);
    page.content.mask_present = 1;
    page.content.mask = &page.mask;
  }
  BuildGroups(*document, groups, page);

  QuietDialogs quiet(dialogs, host);
  // Declared after the page and the dialogs it works with, so it is destroyed before them.
  BridgeBinding bridge(quiet);
  if (Status loaded = bridge.Load(); !loaded) {
    busy.Off();
    host.ShowMessage(loaded.message(), kLibraryErrorCaption, MessageButtons::kOk);
    return outcome;
  }
  Result<void*> symbol = bridge.Symbol("LumoTo720MPagelayout");
  if (!symbol) {
    busy.Off();
    host.ShowMessage(kExportFunctionError + symbol.error(), "Error", MessageButtons::kOk);
    return outcome;
  }
  auto run = reinterpret_cast<LumoTo720MPagelayoutFunction>(*symbol);
  // Set before the call, so a bridge that returns anything but 1 gives exported true and written
  // false.
  outcome.exported = true;
  outcome.written = run(&record) == 1;
  busy.Off();
  if (outcome.written)
    host.ShowMessage(LookupText("Error", "Save the file succefully!"),
                     LookupText("Error", "Success"), MessageButtons::kOk);
  // Read back from the record because the bridge may have changed the name during the call. The
  // bound of 39 characters holds even if no terminator is left.
  const std::string chosen(record.name, strnlen(record.name, kPageNameCapacity - 1));
  editor.SetName(chosen);
  editor.SetTitle(ExportTitle(chosen, record.page_height, record.page_width));
  return outcome;
}

}  // namespace lumo
