/*
 * Keeps a layer's page rectangle, view rectangle and outline related through the zoom, and holds
 * the rules of the two layer kinds. The geometry setters update the stored rectangles first and
 * then call a virtual hook, through which a picture layer brings its display copies up to date; a
 * photo frame leaves the hooks empty. The restoring functions write recorded values as they are,
 * because truncation may not give the same numbers when they are derived again.
 */
#include "document/layer.h"

#include <algorithm>
#include <cmath>

#include "document/geometry.h"

namespace lumo {

namespace {

// Works in 64 bits, as the distance between two 32-bit edges may not fit in 32: from -1 to
// 2147483647 it is 2147483648.
int64_t WidthOf(const Rect& r) {
  return int64_t(r.right) - r.left;
}
int64_t HeightOf(const Rect& r) {
  return int64_t(r.bottom) - r.top;
}

bool SameSize(const Rect& a, const Rect& b) {
  return WidthOf(a) == WidthOf(b) && HeightOf(a) == HeightOf(b);
}

}  // namespace

// The cast relies on kind() matching the real class, so a new layer class must not reuse an
// existing kind. The other kind gives null, which lets callers use the result as a test.
PictureLayer* Layer::AsPicture() {
  return kind() == LayerKind::kPicture ? static_cast<PictureLayer*>(this) : nullptr;
}
const PictureLayer* Layer::AsPicture() const {
  return kind() == LayerKind::kPicture ? static_cast<const PictureLayer*>(this) : nullptr;
}
PhotoFrame* Layer::AsFrame() {
  return kind() == LayerKind::kPhotoFrame ? static_cast<PhotoFrame*>(this) : nullptr;
}
const PhotoFrame* Layer::AsFrame() const {
  return kind() == LayerKind::kPhotoFrame ? static_cast<const PhotoFrame*>(this) : nullptr;
}

void Layer::SetPageRect(const Rect& rect) {
  const Rect old_page = geometry_.page;
  const bool resized = !SameSize(rect, old_page);
  geometry_.page = rect;
  if (geometry_.zoom_set) {
    const double zoom = geometry_.zoom;
    const Rect old_view = geometry_.view;
    Rect view;
    view.left = TruncateToInt32(rect.left * zoom);
    view.top = TruncateToInt32(rect.top * zoom);
    if (resized) {
      // The size is scaled by itself and added to the left edge. At zoom 0.5, a page from 1 to 4
      // gives left 0 and width 1, so right is 1, while scaling the right edge would give 2.
      view.right = ClampToInt32(view.left + int64_t(TruncateToInt32(zoom * WidthOf(rect))));
      view.bottom = ClampToInt32(view.top + int64_t(TruncateToInt32(zoom * HeightOf(rect))));
    } else {
      // Truncation differs from place to place; a move must not change the view size.
      view.right = ClampToInt32(view.left + WidthOf(old_view));
      view.bottom = ClampToInt32(view.top + HeightOf(old_view));
    }
    geometry_.view = view;
  }
  geometry_.outline = Rect{};
  // Runs last so that the hook finds the new view rectangle in place; a pure move skips it.
  if (resized && geometry_.zoom_set) ViewResized();
}

void Layer::SetViewRect(const Rect& rect) {
  if (!geometry_.zoom_set || rect == geometry_.view) return;
  const double zoom = geometry_.zoom;
  const Rect old_page = geometry_.page;
  const Rect old_view = geometry_.view;
  Rect page;
  page.left = TruncateToInt32(rect.left / zoom);
  page.top = TruncateToInt32(rect.top / zoom);
  // Only the change in view size is converted and added to the old page size. At zoom 0.5, a page
  // width of 101 has a view width of 50; widening the view to 53 adds 6 and gives 107. A pure move
  // adds 0, so the page does not lose its odd unit.
  page.right = ClampToInt32(page.left + WidthOf(old_page) +
                            TruncateToInt32((WidthOf(rect) - WidthOf(old_view)) / zoom));
  page.bottom = ClampToInt32(page.top + HeightOf(old_page) +
                             TruncateToInt32((HeightOf(rect) - HeightOf(old_view)) / zoom));
  geometry_.page = page;
  geometry_.view = rect;
  geometry_.outline = rect;
  if (!SameSize(rect, old_view)) ViewResized();
}

void Layer::RestoreRects(const Rect& page, const Rect& view) {
  const Rect old_view = geometry_.view;
  geometry_.page = page;
  geometry_.view = view;
  geometry_.outline = view;
  if (!SameSize(view, old_view)) ViewResized();
}

void Layer::SetZoom(double zoom) {
  // SetViewRect divides by the stored zoom, so zero must never get in.
  if (!std::isfinite(zoom) || zoom <= 0.0) return;
  geometry_.zoom = zoom;
  geometry_.zoom_set = true;
  const Rect& p = geometry_.page;
  // Each edge is scaled by itself here, unlike in SetPageRect, so the view size can differ by a
  // pixel: a page from 1 to 4 at zoom 0.5 gives 0 to 2.
  geometry_.view = Rect{TruncateToInt32(p.left * zoom), TruncateToInt32(p.top * zoom),
                        TruncateToInt32(p.right * zoom), TruncateToInt32(p.bottom * zoom)};
  geometry_.outline = geometry_.view;
  ZoomChanged();
}

uint8_t Layer::SetRotation(uint8_t code) {
  const uint8_t previous = geometry_.rotation;
  if (code > kMaxRotation) return previous;
  // Bit 0 differs only when the layer turns by an odd number of quarter turns. Going from 1 to 2
  // exchanges width and height; going from 1 to 3 is a half turn and leaves the rectangles alone.
  if ((code ^ previous) & 1) {
    geometry_.page = TurnAboutCentre(geometry_.page);
    geometry_.view = TurnAboutCentre(geometry_.view);
    geometry_.outline = TurnAboutCentre(geometry_.outline);
  }
  geometry_.rotation = code;
  // Called for half turns too, since the picture turns even where the rectangles stay.
  if (code != previous) Turned(previous, code);
  return previous;
}

uint8_t Layer::SetVisibility(uint8_t visibility) {
  return std::exchange(visibility_, visibility);
}

void Layer::SetName(std::string_view name) {
  // Without a terminator, find returns npos, the largest value, and the minimum is then the limit
  // of 63.
  name = name.substr(0, std::min(name.find('\0'), kLayerNameLimit));
  name_.assign(name);
}

// Calls no hook, so a derived class has to bring its own pictures back afterwards, as
// PictureLayer::RestoreState does.
void Layer::RestoreFields(const LayerGeometry& geometry, uint8_t visibility, bool confined,
                          bool locked, const std::string& name) {
  geometry_ = geometry;
  visibility_ = visibility;
  confined_ = confined;
  locked_ = locked;
  name_ = name;
}

// The base class is built before images_, so geometry_ already exists when it is passed on.
PictureLayer::PictureLayer(MemoryManager* memory, UndoHistory* undo)
    : Layer(undo, kShowPicture | kShowMask, Confinement::kFree), images_(memory, geometry_) {}

PictureLayerState PictureLayer::TakeState() const {
  PictureLayerState state;
  state.pictures_ = images_.TakeSnapshot();
  state.geometry_ = geometry_;
  state.visibility_ = visibility();
  state.confined_ = confined();
  state.locked_ = locked();
  state.name_ = name();
  return state;
}

void PictureLayer::RestoreState(const PictureLayerState& state) {
  RestoreFields(state.geometry_, state.visibility_, state.confined_, state.locked_, state.name_);
  images_.RestoreSnapshot(state.pictures_);
}

FrameColour GroupColour(uint32_t group) {
  switch (group) {
    case 1:
      return {255, 0, 0};
    case 2:
      return {0, 255, 0};
    case 3:
      return {0, 0, 255};
    case 4:
      return {0, 255, 255};
    default:
      return {};
  }
}

PhotoFrame::PhotoFrame(uint32_t group, UndoHistory* undo)
    : Layer(undo, kShowFrame, Confinement::kInsideView),
      group_(group),
      colour_(GroupColour(group)) {
  SetName(kFrameName);
}

// The number is stored even when it is no photo group; only the colour then stays as it was. A
// valid group replaces a colour given through SetColour.
uint32_t PhotoFrame::SetGroup(uint32_t group) {
  if (IsPhotoGroup(group)) colour_ = GroupColour(group);
  return std::exchange(group_, group);
}

uint32_t PhotoFrame::SetLineWidth(uint32_t width) {
  return std::exchange(line_width_, width);
}

uint32_t PhotoFrame::view_line_width() const {
  if (!zoom_set()) return 0;
  // The lower limit comes last, so an empty view still gives 1. Line width 10 at zoom 2 makes 20,
  // which a view 12 high cuts to 12; width 1 at zoom 0.5 truncates to 0 and is raised to 1.
  int64_t width = std::max<int64_t>(TruncateToInt32(double(line_width_) * zoom()), 0);
  int64_t smaller = std::min(WidthOf(view_rect()), HeightOf(view_rect()));
  width = std::min(width, smaller);
  return uint32_t(std::max<int64_t>(width, 1));
}

}  // namespace lumo
