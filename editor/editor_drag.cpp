/*
 * Turns mouse positions and distances into hit codes and new rectangles, without keeping state
 * between calls. A point becomes a hit code through HandleAt or BodyHit, and EdgesOf turns that
 * code into the set of edges to move. MoveStep, ResizeStep and RatioStep then compute the dragged
 * layer's outline, and PendingRect carries a resize over to another frame of the group. Distances
 * arrive as old position minus new, so the steps negate them to get the movement. Edge sums are
 * made in 64 bits or double and clamped to 32 at the end, so extreme coordinates do not wrap.
 */
#include "editor/editor_drag.h"

#include <algorithm>
#include <array>

#include "document/geometry.h"
#include "document/template_document.h"
#include "editor/editor_host.h"

namespace lumo::editing {

namespace {

// Left or top edge: stops short of the opposite edge, and at 0 when confined.
int32_t MoveLowEdge(int32_t edge, int64_t delta, int32_t opposite, bool confined) {
  int64_t v = std::min<int64_t>(int64_t(edge) + delta, int64_t(opposite) - kMinimumSize);
  // The border is applied last and wins over the minimum size: with the opposite edge at 10, the
  // line above gives at most -12 and this raises it to 0, leaving a side of 10.
  if (confined) v = std::max<int64_t>(v, 0);
  return ClampToInt32(v);
}

// Right or bottom edge: stops short of the opposite edge, and at `limit` when confined.
int32_t MoveHighEdge(int32_t edge, int64_t delta, int32_t opposite, int32_t limit, bool confined) {
  int64_t v = std::max<int64_t>(int64_t(edge) + delta, int64_t(opposite) + kMinimumSize);
  if (confined) v = std::min<int64_t>(v, limit);
  return ClampToInt32(v);
}

// A confined shift is cut, never turned around, when the outline already overlaps a border.
int64_t CutShift(int64_t shift, int32_t low, int32_t high, int32_t limit) {
  // With low at 5 a shift of -8 is cut to -5. With low at -3 the inner minimum is 0, so the shift
  // becomes 0 and not a push of 3 back inside.
  if (shift < 0) return std::max<int64_t>(shift, std::min<int64_t>(0, -int64_t(low)));
  if (shift > 0) return std::min<int64_t>(shift, std::max<int64_t>(0, int64_t(limit) - high));
  return 0;
}

}  // namespace

unsigned EdgesOf(HitCode code) {
  switch (code) {
    case HitCode::kTopLeft:
      return kLeftEdge | kTopEdge;
    case HitCode::kTop:
      return kTopEdge;
    case HitCode::kTopRight:
      return kRightEdge | kTopEdge;
    case HitCode::kLeft:
      return kLeftEdge;
    case HitCode::kRight:
      return kRightEdge;
    case HitCode::kBottomLeft:
      return kLeftEdge | kBottomEdge;
    case HitCode::kBottom:
      return kBottomEdge;
    case HitCode::kBottomRight:
      return kRightEdge | kBottomEdge;
    default:
      return 0;
  }
}

HitCode HandleAt(const Rect& r, int32_t x, int32_t y) {
  const int32_t cx = ClampToInt32(r.left + (int64_t(r.right) - r.left) / 2);
  const int32_t cy = ClampToInt32(r.top + (int64_t(r.bottom) - r.top) / 2);
  // The order must match HitCode from kTopLeft on, because the index is added to that value to
  // form the code.
  const std::array<ViewPoint, 8> points = {{{r.left, r.top},
                                            {cx, r.top},
                                            {r.right, r.top},
                                            {r.left, cy},
                                            {r.right, cy},
                                            {r.left, r.bottom},
                                            {cx, r.bottom},
                                            {r.right, r.bottom}}};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int64_t hx = points[i].x, hy = points[i].y;
    // The squares are half open: a handle at 100 takes 95 to 104. Where the squares of a small
    // rectangle overlap, the earlier code wins.
    if (hx - kHandleHalf <= x && x < hx + kHandleHalf && hy - kHandleHalf <= y &&
        y < hy + kHandleHalf)
      return HitCode(int(HitCode::kTopLeft) + int(i));
  }
  return kHitNothing;
}

bool BodyHit(const Rect& r, int32_t x, int32_t y) {
  // Right and bottom lie outside, so an empty or inverted rectangle is never hit.
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

CursorShape CursorFor(HitCode code) {
  switch (code) {
    case HitCode::kBody:
      return kCursorMove;
    case HitCode::kTopLeft:
    case HitCode::kBottomRight:
      return kCursorDiagonalDown;
    case HitCode::kTopRight:
    case HitCode::kBottomLeft:
      return kCursorDiagonalUp;
    case HitCode::kLeft:
    case HitCode::kRight:
      return kCursorHorizontal;
    case HitCode::kTop:
    case HitCode::kBottom:
      return kCursorVertical;
    default:
      return kCursorArrow;
  }
}

DragStep MoveStep(const DragInput& in) {
  const Rect& r = in.outline;
  int64_t sx = -int64_t(in.dx), sy = -int64_t(in.dy);
  if (in.confined) {
    // With left at 5 and the mouse 8 pixels further left, sx is cut from -8 to -5. moved_x reports
    // -5, so the caller's stored position stays 3 pixels short of the mouse, which must come back
    // that far before the layer follows it to the right.
    sx = CutShift(sx, r.left, r.right, in.view_width);
    sy = CutShift(sy, r.top, r.bottom, in.view_height);
  }
  DragStep step;
  step.outline = Rect{ClampToInt32(r.left + sx), ClampToInt32(r.top + sy),
                      ClampToInt32(r.right + sx), ClampToInt32(r.bottom + sy)};
  step.moved_x = ClampToInt32(sx);
  step.moved_y = ClampToInt32(sy);
  return step;
}

DragStep ResizeStep(const DragInput& in) {
  const unsigned edges = EdgesOf(in.code);
  const Rect& old = in.outline;
  Rect r = old;
  const int64_t mx = -int64_t(in.dx), my = -int64_t(in.dy);
  DragStep step;
  // An axis without a moving edge reports the whole mouse distance, so the caller's stored
  // position keeps up there; a moving edge overwrites this with its own cut distance.
  step.moved_x = ClampToInt32(mx);
  step.moved_y = ClampToInt32(my);
  if (edges & kLeftEdge) {
    r.left = MoveLowEdge(old.left, mx, old.right, in.confined);
    step.moved_x = ClampToInt32(int64_t(r.left) - old.left);
  } else if (edges & kRightEdge) {
    r.right = MoveHighEdge(old.right, mx, old.left, in.view_width, in.confined);
    step.moved_x = ClampToInt32(int64_t(r.right) - old.right);
  }
  if (edges & kTopEdge) {
    r.top = MoveLowEdge(old.top, my, old.bottom, in.confined);
    step.moved_y = ClampToInt32(int64_t(r.top) - old.top);
  } else if (edges & kBottomEdge) {
    r.bottom = MoveHighEdge(old.bottom, my, old.top, in.view_height, in.confined);
    step.moved_y = ClampToInt32(int64_t(r.bottom) - old.bottom);
  }
  step.outline = r;
  return step;
}

// Needs a corner code and a ratio above 0, since derive divides by it and an edge that is not left
// or top is taken as right or bottom. Example at ratio 0.5: a 100 by 50 outline at the origin,
// dragged at the bottom right by 20 across and 4 down, lets the width lead; right becomes 120 and
// bottom 120 * 0.5 = 60.
Rect RatioStep(const DragInput& in, double ratio) {
  const unsigned edges = EdgesOf(in.code);
  const bool left = edges & kLeftEdge;
  const bool top = edges & kTopEdge;
  // Growth outward from the fixed corner.
  const int64_t width_growth = left ? in.dx : -int64_t(in.dx);
  const int64_t height_growth = top ? in.dy : -int64_t(in.dy);
  Rect r = in.outline;

  // Each takes the moving vertical edge (x) or the moving horizontal edge (not x).
  auto follow_mouse = [&](bool x) {
    if (x && left) r.left = MoveLowEdge(r.left, -int64_t(in.dx), r.right, in.confined);
    if (x && !left)
      r.right = MoveHighEdge(r.right, -int64_t(in.dx), r.left, in.view_width, in.confined);
    if (!x && top) r.top = MoveLowEdge(r.top, -int64_t(in.dy), r.bottom, in.confined);
    if (!x && !top)
      r.bottom = MoveHighEdge(r.bottom, -int64_t(in.dy), r.top, in.view_height, in.confined);
  };
  auto derive = [&](bool x) {
    if (x) {
      const double w = double(int64_t(r.bottom) - r.top) / ratio;
      (left ? r.left : r.right) = TruncateToInt32(left ? r.right - w : r.left + w);
    } else {
      const double h = double(int64_t(r.right) - r.left) * ratio;
      (top ? r.top : r.bottom) = TruncateToInt32(top ? r.bottom - h : r.top + h);
    }
  };
  // True when the edge had left the view area and now sits on its border.
  auto stop_at_border = [&](bool x) {
    int32_t& edge = x ? (left ? r.left : r.right) : (top ? r.top : r.bottom);
    const int32_t border = (x ? left : top) ? 0 : (x ? in.view_width : in.view_height);
    const bool outside = (x ? left : top) ? edge < border : edge > border;
    if (outside) edge = border;
    return outside;
  };

  auto side = [&](bool x) { return x ? int64_t(r.right) - r.left : int64_t(r.bottom) - r.top; };
  // Puts the moving edge `size` away from the fixed one.
  auto set_side = [&](bool x, int32_t size) {
    if (x)
      (left ? r.left : r.right) = ClampToInt32(left ? int64_t(r.right) - size : r.left + size);
    else
      (top ? r.top : r.bottom) = ClampToInt32(top ? int64_t(r.bottom) - size : r.top + size);
  };

  // Ties go to the height.
  const bool width_leads = width_growth > height_growth;
  follow_mouse(width_leads);
  derive(!width_leads);
  // If the derived edge passed the border, it is pinned there and the leading edge is recomputed
  // from it. In the example at the head of RatioStep, a view height of 55 cuts bottom to 55 and
  // brings right back to 55 / 0.5 = 110.
  if (in.confined && stop_at_border(!width_leads)) derive(width_leads);
  // The derived side has the same floor as the one that follows the mouse: the drag stops where
  // it would pass it, so both sides keep the minimum and the ratio.
  if (side(!width_leads) < kMinimumSize) {
    set_side(!width_leads, kMinimumSize);
    derive(width_leads);
    // The minimum wins over the ratio: at ratio 2 a height of 22 asks for a width of 11, which is
    // raised to 22.
    if (side(width_leads) < kMinimumSize) set_side(width_leads, kMinimumSize);
  }
  return r;
}

ViewPoint MovingCorner(HitCode code, const Rect& r) {
  const unsigned edges = EdgesOf(code);
  return ViewPoint{(edges & kLeftEdge) ? r.left : r.right, (edges & kTopEdge) ? r.top : r.bottom};
}

// Edges not named by the code stay put. With fx 1.5 and the right handle, a mate from 10 to 50
// keeps left at 10 and moves right to 10 + 60 = 70; by the left handle, left goes to 50 - 60 =
// -10, which InsideView then refuses.
Rect PendingRect(HitCode code, const Rect& v, double fx, double fy) {
  const unsigned edges = EdgesOf(code);
  const double w = double(int64_t(v.right) - v.left);
  const double h = double(int64_t(v.bottom) - v.top);
  Rect r = v;
  if (edges & kLeftEdge) r.left = ClampToInt32(int64_t(v.right) - TruncateToInt32(w * fx));
  if (edges & kRightEdge) r.right = ClampToInt32(int64_t(v.left) + TruncateToInt32(w * fx));
  if (edges & kTopEdge) r.top = ClampToInt32(int64_t(v.bottom) - TruncateToInt32(h * fy));
  if (edges & kBottomEdge) r.bottom = ClampToInt32(int64_t(v.top) + TruncateToInt32(h * fy));
  return r;
}

bool InsideView(const Rect& r, int32_t view_width, int32_t view_height) {
  return r.left >= 0 && r.top >= 0 && r.right <= view_width && r.bottom <= view_height;
}

std::pair<int32_t, int32_t> ViewAreaSize(const TemplateDocument& doc) {
  const PageSize page = doc.GetPageSize();
  return ZoomedSize(ClampToInt32(page.width), ClampToInt32(page.height), doc.zoom());
}

std::vector<LayerEntry*> GroupMates(const TemplateDocument& doc, const LayerEntry& entry) {
  std::vector<LayerEntry*> mates;
  const PhotoFrame* frame = entry.frame();
  if (frame == nullptr) return mates;
  for (LayerEntry* e = doc.first(); e != nullptr; e = e->next())
    if (e != &entry && e->frame() != nullptr && e->frame()->group() == frame->group())
      mates.push_back(e);
  return mates;
}

}  // namespace lumo::editing
