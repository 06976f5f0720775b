#pragma once
// One pass over a page-sized mask: the holes (4-connected regions where the mask is below half, so
// the photo shows through) with how much of each the photo frames cover, and for each frame how
// many hole pixels lie under it.

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/raster_image.h"

namespace lumo {

inline constexpr uint8_t kHoleBelow = 128;  // mask levels below this let the photo through

struct HoleStats {
  Rect bounds;            // of the hole's pixels
  int64_t area = 0;       // hole pixels
  int64_t covered = 0;    // of them inside at least one frame
  Rect covered_bounds;    // of the covered pixels; empty when none
  Rect uncovered_bounds;  // of the others; empty when none
};

struct MaskScan {
  // Holes larger than the size asked for, top to bottom by their first row, then left to right.
  std::vector<HoleStats> holes;
  // Per frame, in the order given: hole pixels (of any hole) inside it.
  std::vector<int64_t> frame_hole_pixels;
};

// `mask` is 8-bit with page coordinates; frames may reach outside it. Memory stays in proportion
// to the mask's width however many holes there are.
MaskScan ScanMask(const RasterImage& mask, std::span<const Rect> frames, int64_t keep_above);

}  // namespace lumo
