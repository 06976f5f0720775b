#pragma once
// The page-layout bridge's work, apart from its C exports so that tests and the programs can run
// it with a host and an executable folder of their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pagelayout/bridge/pagelayout_bridge.h"

namespace lumo::bridge {

inline constexpr const char* kSaveFilter = "P720M 4x6 Lumo File (*.vpg)|*.vpg|";
inline constexpr const char* kDefaultExtension = "vpg";
// The library's file name without extension: the caption of its messages.
inline constexpr const char* kCaption = "LumoTo720MPagelayout";
inline constexpr const char* kWorkPathWrong = "Get WorkPath Wrong";
inline constexpr const char* kCreateClassFailed = "CreateSG3Class Failed";
inline constexpr const char* kCreatePageFailed = "CreatePage Failed";
inline constexpr const char* kOpenLayoutFileFailed = "OpenLayoutFile Failed";
inline constexpr const char* kReleasePageModeDataFailed = "ReleasePageModeData Failed";
inline constexpr const char* kWorkFolderName = "layout";
// Linux paths are longer than the 259 characters of the program's text buffers.
inline constexpr uint32_t kPathCapacity = 4096;

struct Environment {
  PagelayoutHost host{};
  // The executable's folder, nothing when it cannot be found; empty: the running program's.
  std::function<std::optional<std::string>()> executable_folder;
};

// Later matches win: a side of 1244 gives 3, 2434 gives 9, 1544 gives 6, 2740 gives 12; with none
// of these the code stays.
uint8_t PaperCodeFor(int32_t page_height, int32_t page_width, uint8_t current);
// The chosen file's name before its last dot (whole without one), at most 39 characters.
std::string PageNameFromPath(std::string_view path);
// The executable's folder followed by "layout".
std::optional<std::string> WorkFolder(const Environment& environment);
// An 8-bit mask becomes 24-bit grey in its own block, which must have room for the new rows at
// (3 x width + 3) rounded down to a multiple of 4. Other masks are left as they are.
void MaskToGrey24(PictureRecord* mask);
// The bridge's own copy of a page the engine filled, mask back at 8 bits; null when memory runs
// out (nothing is then left allocated).
PageModeData* CopyEnginePage(const PageModeData& engine_page);

uint8_t ExportPage(PageModeData* page, const Environment& environment);
void ImportPage(const char* path, PageModeData** page, const Environment& environment);
uint8_t ReleasePage(PageModeData* page);

}  // namespace lumo::bridge
