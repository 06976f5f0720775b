/*
 * Pure functions that say where a finding or a window goes; coordinate sums are taken in 64 bits
 * and clamped to 32, so extreme values cannot wrap.
 */
#include "check/finding_place.h"

#include <algorithm>
#include <cmath>

#include "document/geometry.h"

namespace lumo {

bool OutlinesOnPage(const Finding& finding) {
  return finding.code == FindingCode::kHoleWithoutFrame && finding.region.has_value();
}

Rect PageRegionInWindow(const Rect& region, double zoom, const Rect& view_origin) {
  if (!std::isfinite(zoom) || zoom <= 0.0) zoom = 1.0;
  // At zoom 0.5 with the view's left at 10, page column 101 becomes 50.5, is cut to 50 and lands
  // at 60.
  const auto at = [zoom](int32_t v, int32_t origin) {
    return ClampToInt32(int64_t(TruncateToInt32(v * zoom)) + origin);
  };
  return {at(region.left, view_origin.left), at(region.top, view_origin.top),
          at(region.right, view_origin.left), at(region.bottom, view_origin.top)};
}

int32_t ShiftToShow(int32_t low, int32_t high, int32_t visible_low, int32_t visible_high) {
  const int64_t length = int64_t(high) - low;
  const int64_t room = int64_t(visible_high) - visible_low;
  int64_t shift = 0;
  // For a visible [50, 250), the span [200, 300) shifts by -50, while [0, 300) is too long and
  // shifts by 50 to show its start.
  if (length > room || low < visible_low)
    shift = int64_t(visible_low) - low;
  else if (high > visible_high)
    shift = int64_t(visible_high) - high;
  return ClampToInt32(shift);
}

std::optional<int32_t> PlaceAside(int32_t low, int32_t high, int32_t length, int32_t visible_low,
                                  int32_t visible_high) {
  // A span ending at 10 when the visible part starts at 50 gives 50, not 10.
  if (int64_t(high) + length <= visible_high) return std::max(high, visible_low);
  if (int64_t(low) - length >= visible_low)
    return std::min(ClampToInt32(int64_t(low) - length),
                    ClampToInt32(int64_t(visible_high) - length));
  return std::nullopt;
}

}  // namespace lumo
