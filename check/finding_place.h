#pragma once
// Where a finding lies in an editor's window: which findings are shown by outlining their part
// of the page, that part in window coordinates, and how far a window must move to show it.

#include <cstdint>
#include <optional>

#include "check/finding.h"

namespace lumo {

// A hole without a frame has nothing to select; the hole itself is outlined instead.
bool OutlinesOnPage(const Finding& finding);

// A part of the page in window coordinates: page x zoom, truncated as the layers' view
// rectangles are, then moved by the view's left and top.
Rect PageRegionInWindow(const Rect& region, double zoom, const Rect& view_origin);

// The least move along one axis that brings [low, high) inside [visible_low, visible_high); a
// span longer than the visible one is brought to its start. 0 when it is inside already.
int32_t ShiftToShow(int32_t low, int32_t high, int32_t visible_low, int32_t visible_high);

// Where along one axis a window `length` long goes so that it leaves [low, high) free and stays
// inside [visible_low, visible_high): after the span when there is room, else before it; nothing
// when neither side has room.
std::optional<int32_t> PlaceAside(int32_t low, int32_t high, int32_t length, int32_t visible_low,
                                  int32_t visible_high);

}  // namespace lumo
