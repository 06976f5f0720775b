#pragma once
// The arithmetic of mouse editing, free of the editor's state: handle squares, the cursor of each
// hit code, one step of a move or resize with its limits, and the pending rectangles of a
// group-wide resize. Everything is in view pixels.

#include <cstdint>
#include <utility>
#include <vector>

#include "editor/editor_host.h"
#include "imaging/view_render.h"
#include "platform/raster_record.h"

namespace lumo {
class LayerEntry;
class TemplateDocument;
}  // namespace lumo

namespace lumo::editing {

// What a mouse position hits on the selected layer: nothing, its body, or one of the eight
// handle squares, numbered row by row from the top left.
enum class HitCode : int {
  kNothing = 0,
  kBody = 2,
  kTopLeft = 3,
  kTop = 4,
  kTopRight = 5,
  kLeft = 6,
  kRight = 7,
  kBottomLeft = 8,
  kBottom = 9,
  kBottomRight = 10,
};
inline constexpr HitCode kHitNothing = HitCode::kNothing;
inline constexpr HitCode kHitBody = HitCode::kBody;
inline constexpr int32_t kMinimumSize = 22;
inline constexpr int32_t kHandleHalf = 5;

// Sizes without overflow, whatever a file put into a rectangle.
inline int64_t WidthOf(const Rect& r) {
  return int64_t(r.right) - r.left;
}
inline int64_t HeightOf(const Rect& r) {
  return int64_t(r.bottom) - r.top;
}

// The edges a hit code moves.
enum Edge : unsigned { kLeftEdge = 1, kTopEdge = 2, kRightEdge = 4, kBottomEdge = 8 };
unsigned EdgesOf(HitCode code);
inline bool IsCorner(HitCode code) {
  unsigned e = EdgesOf(code);
  return (e & (kLeftEdge | kRightEdge)) && (e & (kTopEdge | kBottomEdge));
}

// The handle whose square holds the point, tested in code order; kNothing for none. `rect` is in
// the same coordinates as the point.
HitCode HandleAt(const Rect& rect, int32_t x, int32_t y);
bool BodyHit(const Rect& rect, int32_t x, int32_t y);
// The cursor of a hit code; the arrow for nothing.
CursorShape CursorFor(HitCode code);

struct DragInput {
  HitCode code = kHitNothing;
  Rect outline;
  int32_t dx = 0;  // stored mouse position minus the current one
  int32_t dy = 0;
  bool confined = false;
  int32_t view_width = 0;
  int32_t view_height = 0;
};

struct DragStep {
  Rect outline;
  // How far the mouse is taken to have moved once the limits cut the change.
  int32_t moved_x = 0;
  int32_t moved_y = 0;
};

// A move of the whole outline; a confined one is cut at the view area's borders.
DragStep MoveStep(const DragInput& in);
// A resize by an edge or corner handle, each moved edge stopping 22 pixels from its opposite and,
// confined, at the view area's border.
DragStep ResizeStep(const DragInput& in);
// A corner resize keeping height / width at `ratio`, the opposite corner fixed. The edge of the
// dimension that grows more follows the mouse (the vertical edge only when the width grows
// strictly more) and the other is derived from it.
Rect RatioStep(const DragInput& in, double ratio);
// The moving corner of a corner code.
ViewPoint MovingCorner(HitCode code, const Rect& rect);

// Another frame's rectangle resized by the same handle and factors, anchored at its own opposite
// edges.
Rect PendingRect(HitCode code, const Rect& view, double fx, double fy);
bool InsideView(const Rect& rect, int32_t view_width, int32_t view_height);

// The view area's width and height: the page at the document's zoom.
std::pair<int32_t, int32_t> ViewAreaSize(const TemplateDocument& doc);
// The other photo frames of the entry's group, bottom to top; none for a picture layer.
std::vector<LayerEntry*> GroupMates(const TemplateDocument& doc, const LayerEntry& entry);

}  // namespace lumo::editing
