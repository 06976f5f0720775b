#include "pagelayout/page_layout_support.h"

#include <algorithm>
#include <cstring>

namespace lumo {
namespace {

constexpr PageLayoutKind kKinds[] = {
    {1840, 1244, 0, Index(kPortrait), "4x6"}, {1244, 1840, 0, Index(kLandscape), "4x6"},
    {2140, 1544, 1, Index(kPortrait), "5x7"}, {1544, 2140, 1, Index(kLandscape), "5x7"},
    {2434, 1844, 2, Index(kPortrait), "6x8"}, {1844, 2434, 2, Index(kLandscape), "6x8"},
    {2740, 1844, 3, Index(kPortrait), "6x9"}, {1844, 2740, 3, Index(kLandscape), "6x9"},
};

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

void ShowMessage(void* context, const char* text, const char* caption) {
  static_cast<PageLayoutDialogs*>(context)->ShowBridgeMessage(text ? text : "",
                                                              caption ? caption : "");
}

void ReportDetail(void* context, const char* text) {
  static_cast<PageLayoutDialogs*>(context)->ReportDetail(text ? text : "");
}

}  // namespace

std::optional<PageLayoutKind> PageLayoutKindFor(int32_t page_height, int32_t page_width) {
  for (const PageLayoutKind& kind : kKinds)
    if (kind.height == page_height && kind.width == page_width) return kind;
  return std::nullopt;
}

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

void ExchangeRedBlue(const PictureRecord& picture) {
  if (picture.pixels == nullptr || picture.bits != 24 || picture.width < 1 ||
      int64_t(picture.stride) < int64_t(picture.width) * 3)
    return;
  for (int32_t y = 0; y < picture.height; ++y) {
    uint8_t* row = picture.pixels + std::ptrdiff_t(y) * picture.stride;
    for (int32_t x = 0; x < picture.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
  }
}

uint32_t CountGroupRuns(const TemplateDocument& document) {
  uint32_t runs = 0;
  bool started = false;
  uint32_t previous = 0;
  for (const LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    const PhotoFrame* frame = e->frame();
    const uint32_t group =
        frame != nullptr && frame->group() <= kPhotoGroupCount ? frame->group() : 0;
    if (!started) {
      if (group == 0) continue;
      started = true;
      ++runs;
    } else if (group != previous) {
      ++runs;
    }
    previous = group;
  }
  return runs;
}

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

bool BridgeBinding::Load(std::string* message) {
  library_ = SharedLibrary::Load(LUMO_PAGELAYOUT_LIBRARY);
  if (!library_) {
    *message = std::string(LUMO_PAGELAYOUT_LIBRARY) + library_.error();
    return false;
  }
  // Without this export the bridge shows no dialog and its messages go nowhere.
  if (auto set = reinterpret_cast<SetPagelayoutHostFunction>(library_.Symbol("SetPagelayoutHost")))
    set(&host_);
  return true;
}

void* BridgeBinding::Symbol(const char* name, std::string* why) const {
  void* address = library_.Symbol(name);
  if (address == nullptr) *why = std::string("undefined symbol: ") + name;
  return address;
}

}  // namespace lumo
