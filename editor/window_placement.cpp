/*
 * Chooses where a new window goes in two steps that share no state. FreeDocumentArea cuts an area
 * down to its largest strip beside a floating window; PlaceDocumentWindow takes a free rectangle,
 * tries corners clear of the open windows and otherwise cascades. Right and bottom edges are
 * exclusive, so windows that share an edge do not overlap.
 */
#include "editor/window_placement.h"

#include <algorithm>
#include <array>

namespace lumo {
namespace {

// Widened before multiplying so a large area cannot overflow 32 bits; an empty or inverted
// rectangle counts as 0.
int64_t AreaOf(const Rect& r) {
  return r.Width() > 0 && r.Height() > 0 ? int64_t(r.Width()) * r.Height() : 0;
}

}  // namespace

Rect FreeDocumentArea(const Rect& area, const std::optional<Rect>& floating) {
  if (!floating) return area;
  const Rect& f = *floating;
  const bool overlaps =
      f.left < area.right && f.right > area.left && f.top < area.bottom && f.bottom > area.top;
  if (!overlaps) return area;
  // The clamps leave a strip empty where the floating window reaches the area's edge. Area
  // 0,0,1000,800 with floating 700,100,1000,500 gives 700x800, 0x800, 1000x100 and 1000x300, so
  // the left strip wins; a tie keeps the earlier one.
  const std::array<Rect, 4> sides = {
      Rect{area.left, area.top, std::max(area.left, f.left), area.bottom},
      Rect{std::min(area.right, f.right), area.top, area.right, area.bottom},
      Rect{area.left, area.top, area.right, std::max(area.top, f.top)},
      Rect{area.left, std::min(area.bottom, f.bottom), area.right, area.bottom},
  };
  const Rect* best = &sides[0];
  for (const Rect& side : sides)
    if (AreaOf(side) > AreaOf(*best)) best = &side;
  // Covered whole: the area as it is, since a window must go somewhere.
  return AreaOf(*best) > 0 ? *best : area;
}

Rect PlaceDocumentWindow(int32_t width, int32_t height, const Rect& free,
                         const std::vector<Rect>& open, int32_t step) {
  // The inner max keeps the upper bound at 1 or more, as std::clamp needs even when the free area
  // is empty.
  const int32_t w = std::clamp(width, 1, std::max(1, free.Width()));
  const int32_t h = std::clamp(height, 1, std::max(1, free.Height()));
  std::vector<std::pair<int32_t, int32_t>> corners = {{free.left, free.top}};
  for (const Rect& o : open) {
    corners.emplace_back(o.right, std::max(free.top, o.top));
    corners.emplace_back(std::max(free.left, o.left), o.bottom);
  }
  std::optional<Rect> best;
  for (const auto& [x, y] : corners) {
    const Rect at{x, y, x + w, y + h};
    const bool inside = at.left >= free.left && at.top >= free.top && at.right <= free.right &&
                        at.bottom <= free.bottom;
    const bool clear = std::none_of(open.begin(), open.end(), [&at](const Rect& o) {
      return at.left < o.right && o.left < at.right && at.top < o.bottom && o.top < at.bottom;
    });
    // Comparing (y, x) pairs prefers the topmost corner, then the leftmost.
    if (inside && clear && (!best || std::pair(y, x) < std::pair(best->top, best->left))) best = at;
  }
  if (best) return *best;
  const int index = int(open.size());
  const int32_t room_x = free.Width() - w;
  const int32_t room_y = free.Height() - h;
  // How many steps fit across before the cascade starts again; a direction without room does
  // not move.
  int steps = 0;
  if (step > 0) {
    const int32_t longest = std::max(room_x, room_y);
    // Room 100 by 40 with step 24 gives 5 steps: the fifth lands at 96, 40 and the sixth is back
    // at the corner.
    steps = int(longest / step) + 1;
  }
  const int k = steps > 0 ? std::max(0, index) % steps : 0;
  const int32_t x = free.left + std::min(room_x, int32_t(k) * std::max(0, step));
  const int32_t y = free.top + std::min(room_y, int32_t(k) * std::max(0, step));
  return {x, y, x + w, y + h};
}

}  // namespace lumo
