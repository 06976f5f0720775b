#pragma once
// The fixed layout of a Template Maker page: its size, title, regions and view background, and the
// zoom that fits it into the document area.

#include <cstdint>
#include <utility>
#include <vector>

#include "document/page_size_table.h"
#include "platform/raster_record.h"

namespace lumo {

// The regions are photo frames of this look.
inline constexpr uint32_t kRegionGroup = 0;
inline constexpr uint32_t kRegionLineWidth = 6;
inline constexpr uint8_t kRegionRed = 255, kRegionGreen = 0, kRegionBlue = 255;

// Checkerboard of the view background.
inline constexpr int32_t kCheckerCell = 5;
inline constexpr uint8_t kCheckerGrey = 160;

// Paper 0-3 (any other value is 0) and orientation (anything but portrait is landscape) as the
// Template Maker keeps them; the printer is always the first one.
struct TemplateMakerKind {
  int32_t paper = 0;
  int32_t orientation = Index(kPortrait);
};
TemplateMakerKind NormaliseTemplateMakerKind(int32_t paper, int32_t orientation);

PageSize TemplateMakerPageSize(const TemplateMakerKind& kind);
// Fixed English titles, not localised.
const char* TemplateMakerTitle(int32_t paper);
// The regions in the order they are added, in page pixels.
std::vector<Rect> TemplateMakerRegions(const TemplateMakerKind& kind);

// The smaller of (client width - 20) / page width and (client height - 60) / page height.
double FitZoomToArea(std::pair<int32_t, int32_t> client, PageSize page);

// Cells of 5 x 5 pixels from the top-left corner, the last column and row taking what is left;
// a cell whose column and row are both even or both odd is grey, the others white. 24-bit only.
void PaintCheckerboard(const RasterImage& picture);

}  // namespace lumo
