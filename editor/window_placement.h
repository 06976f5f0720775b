#pragma once
// Where a new document window goes in the frame's document area: clear of a floating window that
// lies over part of the area (the Layer window), beside the open windows while there is room, else
// cascaded down from the top-left corner; always inside, smaller if it must be.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/raster_record.h"

namespace lumo {

// The largest part of `area` to one side of `floating` (left, right, above or below it); the
// whole area when the window does not lie over it.
Rect FreeDocumentArea(const Rect& area, const std::optional<Rect>& floating);

// The first place in reading order, at the free area's corner or against an open window's right or
// bottom edge, where the window fits in `free` over none of `open`. Without one, the cascade: moved
// by `step` right and down per open window, starting again from the corner once the next one would
// not fit. Never beyond `free`, whose size the window is cut to when larger.
Rect PlaceDocumentWindow(int32_t width, int32_t height, const Rect& free,
                         const std::vector<Rect>& open, int32_t step);

}  // namespace lumo
