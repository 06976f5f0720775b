/*
 * Draws the view picture from a background, picture layers and photo frames, and works out sizes
 * and selection geometry for it. A render clips its area to the view, cuts it into bands of rows
 * and lets one or more threads take band numbers from a shared counter. Each band is first filled
 * from the background or with white, then the items are laid over it in list order, moved into the
 * band's own coordinates. A region points into the view's memory with the view's stride, so
 * drawing on a region changes the view itself. The thread limit is the only state kept between
 * calls.
 */
#include "imaging/view_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "imaging/compositing.h"

#include "platform/clamp.h"
#include "platform/side_by_side.h"

namespace lumo {
namespace {

struct Painter {
  const RasterImage& view;
  uint8_t bgr[3];

  // Columns x0 .. x1 - 1 of row y, narrowed to the picture.
  void Span(int64_t y, int64_t x0, int64_t x1) const {
    if (y < 0 || y >= view.height) return;
    // Columns -5 to 3 become 0 to 3. When nothing is left, x0 is not below x1 and the loop does
    // not run.
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, view.width);
    uint8_t* p = view.Row(int32_t(y)) + x0 * 3;
    for (int64_t x = x0; x < x1; ++x, p += 3) std::memcpy(p, bgr, 3);
  }
};

// The locked frame's square of side c with its X; (left, top) is the frame's corner, d the line
// width. The diagonals are drawn only between the side bars.
void DrawLockSquare(const Painter& paint, int64_t left, int64_t top, int64_t w, int64_t h,
                    int64_t d) {
  // A 100 x 80 frame gives c = 16, sx = 42 and sy = 32. With d = 1 the horizontal bars lie in rows
  // 33 and 48, the side bars in columns 42 and 57.
  int64_t c = std::min(w, h) / 5;
  int64_t sx = (w - c) / 2, sy = (h - c) / 2;
  auto in_bar_rows = [&](int64_t r) {
    return (r >= sy + 1 && r <= sy + d) || (r >= sy + c - d + 1 && r <= sy + c);
  };
  // The bounds take in both bars even when the line is thicker than the square, where the lower
  // bar starts above the upper one.
  for (int64_t r = std::min(sy + 1, sy + c - d + 1); r <= std::max(sy + c, sy + d); ++r) {
    int64_t y = top + r;
    if (in_bar_rows(r)) {
      paint.Span(y, left + sx, left + sx + c);
      continue;
    }
    if (r < sy + 1 || r > sy + c - 1) continue;
    paint.Span(y, left + sx, left + sx + d);
    paint.Span(y, left + sx + c - d, left + sx + c);
    // One diagonal moves right by a column per row, the other left. In the example above, row 34
    // gives columns 43 and 56, and row 47 gives 56 and 43, so each line touches the side bars'
    // inner edges.
    for (int64_t k : {sx + (r - sy) - 1, sx + sy + 2 * d + c - 2 - r}) {
      if (k >= sx + d && k < sx + c - d) paint.Span(y, left + k, left + k + 1);
    }
  }
}

}  // namespace

bool DrawFrameOnView(const FrameOnView& frame, const RasterImage& view) {
  if (view.pixels == nullptr || view.bits != 24 || !frame.zoom_set) return false;
  const Rect& v = frame.view;
  if (v.top >= v.bottom || v.left >= v.right) return false;
  if (v.right <= 0 || v.bottom <= 0 || v.left >= view.width || v.top >= view.height) return true;

  // Widened to 64 bits because the difference of two 32-bit edges can overflow.
  int64_t w = int64_t(v.right) - v.left, h = int64_t(v.bottom) - v.top;
  int64_t d = frame.line_width;
  const Painter colour{view, {frame.blue, frame.green, frame.red}};
  const Painter border = frame.locked ? Painter{view, {0, 0, 0}} : colour;
  // Only rows inside the picture are visited: top = -10, h = 50 and a picture 30 high give rows 10
  // to 39. The row number still counts from the frame's own top, so a cut frame gets no false bar
  // at the picture's edge.
  int64_t first = std::max<int64_t>(0, -int64_t(v.top));
  int64_t last = std::min<int64_t>(h, int64_t(view.height) - v.top);
  for (int64_t r = first; r < last; ++r) {
    int64_t y = int64_t(v.top) + r;
    if (r < d || r >= h - d) {
      border.Span(y, v.left, v.right);
    } else {
      // Both side bars are held inside the rectangle, so a line wider than the frame fills it and
      // does not spill past it.
      border.Span(y, v.left, std::min<int64_t>(int64_t(v.left) + d, v.right));
      border.Span(y, std::max<int64_t>(int64_t(v.right) - d, v.left), v.right);
    }
  }
  if (frame.locked) DrawLockSquare(colour, v.left, v.top, w, h, d);
  return true;
}

std::array<ViewPoint, 5> SelectionFrame::GripOutline(int i) const {
  // The index must be 0 to 7; it is not checked here.
  ViewPoint c = grips[size_t(i)];
  ViewPoint a{c.x - kGripHalf, c.y - kGripHalf}, b{c.x + kGripHalf, c.y + kGripHalf};
  return {a, ViewPoint{b.x, a.y}, b, ViewPoint{a.x, b.y}, a};
}

SelectionFrame SelectionFrameGeometry(ViewPoint origin, const Rect& rect) {
  int32_t x0 = origin.x + rect.left, y0 = origin.y + rect.top;
  // The rectangle's right and bottom are exclusive, so the outline runs through the last pixel
  // inside. Origin 10 with left 0 and right 100 gives x0 = 10, x1 = 109 and mx = 59.
  int32_t x1 = origin.x + rect.right - 1, y1 = origin.y + rect.bottom - 1;
  int32_t mx = x0 + (x1 - x0) / 2, my = y0 + (y1 - y0) / 2;
  SelectionFrame frame;
  frame.outline = {ViewPoint{x0, y0}, ViewPoint{x1, y0}, ViewPoint{x1, y1}, ViewPoint{x0, y1},
                   ViewPoint{x0, y0}};
  frame.grips = {ViewPoint{x0, y0}, ViewPoint{x1, y0}, ViewPoint{x0, y1}, ViewPoint{x1, y1},
                 ViewPoint{mx, y0}, ViewPoint{mx, y1}, ViewPoint{x0, my}, ViewPoint{x1, my}};
  return frame;
}

std::pair<int32_t, int32_t> ZoomedSize(int32_t width, int32_t height, double zoom) {
  auto scaled = [zoom](int32_t side) -> int32_t {
    double v = side * zoom;
    // The range is tested before the cast, since converting an out-of-range double to an integer
    // is undefined. A side of 101 at zoom 0.5 gives 50; a product that is not finite, not positive
    // or too large gives 0.
    return std::isfinite(v) && v > 0 && v < 2147483647.0 ? int32_t(v) : 0;
  };
  return {scaled(width), scaled(height)};
}

void FillPicture(const RasterImage& picture, uint8_t value) {
  if (picture.pixels != nullptr && picture.stride > 0 && picture.height > 0)
    std::memset(picture.pixels, value, picture.ByteSize());
}

Rect ViewRegion::Relative(const Rect& rect) const {
  // Negative results are kept: with the area's top at 50, a rectangle's top of 30 becomes -20,
  // which tells the drawing code how much lies above the region.
  return {ClampToInt32(int64_t(rect.left) - area.left), ClampToInt32(int64_t(rect.top) - area.top),
          ClampToInt32(int64_t(rect.right) - area.left),
          ClampToInt32(int64_t(rect.bottom) - area.top)};
}

ViewRegion RegionOfView(const RasterImage& view, const Rect& area) {
  ViewRegion region;
  const Rect inside{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, view.width),
                    std::min(area.bottom, view.height)};
  if (view.pixels == nullptr || IsEmpty(inside)) return region;
  region.area = inside;
  region.pixels = view;
  region.pixels.width = inside.Width();
  region.pixels.height = inside.Height();
  // The pointer moves to the region's first pixel, 30 bytes into the row for left = 10 at 24 bits.
  // The stride stays the view's, so stepping by rows still works.
  region.pixels.pixels = view.Row(inside.top) + std::ptrdiff_t(inside.left) * (view.bits / 8);
  return region;
}

Rect UnionOf(const Rect& a, const Rect& b) {
  // An empty rectangle's coordinates must not enter the minima and maxima, or they would stretch
  // the union towards nothing.
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool CopySameLayout(const RasterImage& from, const RasterImage& to) {
  if (from.pixels == nullptr || to.pixels == nullptr || !from.SameLayout(to)) return false;
  std::memcpy(to.pixels, from.pixels, from.ByteSize());
  return true;
}

Status DrawViewLayer(const ViewLayer& layer, const RasterImage& view, const ViewRegion* region) {
  // A null region means the whole view, whereas a region without pixels means there is nothing to
  // draw, which counts as success.
  if (region != nullptr && region->pixels.pixels == nullptr)
    return Status::Ok();  // an empty region
  const RasterImage& target = region != nullptr ? region->pixels : view;
  const Rect at = region != nullptr ? region->Relative(layer.view) : layer.view;
  return LayOver(layer.picture, layer.mask, at, target);
}

namespace {

// About what a core's second-level cache holds beside the layers' rows of a band.
constexpr int64_t kBandBytes = 128 * 1024;
// Below this many bytes a render is over before a thread would have started.
constexpr int64_t kThreadedBytes = 1024 * 1024;
std::atomic<unsigned> g_render_threads{4};

void DrawBand(const RasterImage& view, const RasterImage* background, const Rect& band,
              const std::vector<ViewItem>& items) {
  const ViewRegion part = RegionOfView(view, band);
  if (part.pixels.pixels == nullptr) return;
  const size_t bytes = size_t(part.pixels.width) * 3;
  if (background != nullptr) {
    // Taken at the already clipped area, so with equal layouts both regions have the same rows and
    // width.
    const ViewRegion from = RegionOfView(*background, part.area);
    for (int32_t y = 0; y < part.pixels.height; ++y)
      std::memcpy(part.pixels.Row(y), from.pixels.Row(y), bytes);
  } else {
    for (int32_t y = 0; y < part.pixels.height; ++y) std::memset(part.pixels.Row(y), 0xFF, bytes);
  }
  for (const ViewItem& item : items) {
    if (const ViewLayer* layer = std::get_if<ViewLayer>(&item)) {
      (void)DrawViewLayer(*layer, view, &part);
    } else {
      // The frame is copied because its rectangle is moved for this band, while the item list is
      // shared by all threads.
      FrameOnView frame = std::get<FrameOnView>(item);
      frame.view = part.Relative(frame.view);
      (void)DrawFrameOnView(frame, part.pixels);
    }
  }
}

}  // namespace

void RenderViewArea(const RasterImage& view, const RasterImage* background, const Rect& area,
                    const std::vector<ViewItem>& items) {
  const ViewRegion whole = RegionOfView(view, area);
  if (whole.pixels.pixels == nullptr || view.bits != 24) return;
  if (background != nullptr && (background->pixels == nullptr || !background->SameLayout(view)))
    background = nullptr;
  const Rect& a = whole.area;
  const int64_t row_bytes = int64_t(a.Width()) * 3;
  // An area 1000 pixels wide has 3000 bytes a row and so 43 rows a band; at 100 rows high it makes
  // three bands of 43, 43 and 14. Very wide rows still get one row a band.
  const int32_t band_rows = int32_t(std::clamp<int64_t>(kBandBytes / row_bytes, 1, a.Height()));
  const int32_t bands = (a.Height() + band_rows - 1) / band_rows;
  std::atomic<int32_t> next{0};
  auto work = [&] {
    // Each increment hands out a band number once, and bands share no rows, so no two threads
    // write the same pixels.
    for (int32_t i = next++; i < bands; i = next++) {
      const int32_t top = a.top + i * band_rows;
      DrawBand(view, background, {a.left, top, a.right, std::min(a.bottom, top + band_rows)},
               items);
    }
  };
  unsigned threads = 1;
  // At 1000 pixels wide, 350 rows reach the threshold and 349 do not. The hardware count may be
  // reported as 0, hence the floor of 1, and more threads than bands would have nothing to do.
  if (row_bytes * a.Height() >= kThreadedBytes)
    threads =
        std::min<unsigned>({g_render_threads.load(),
                            std::max(1u, std::thread::hardware_concurrency()), unsigned(bands)});
  RunOnThreads(threads, work);
}

void SetViewRenderThreads(unsigned threads) {
  g_render_threads.store(std::max(1u, threads));
}

}  // namespace lumo
