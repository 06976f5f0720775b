#pragma once
// Screen-side picture work: drawing a photo frame into the view picture, the geometry of the
// selection frame the window draws, and the small picture helpers of the view and page canvas.

#include <array>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "platform/raster_record.h"
#include "platform/result.h"

namespace lumo {

// What a photo frame contributes to the view.
struct FrameOnView {
  Rect view;                // view rectangle
  uint32_t line_width = 1;  // view line width
  bool locked = false;
  uint8_t red = 0, green = 0, blue = 0;
  bool zoom_set = false;
};

// Border in the frame's colour (black when locked), narrowed at the picture's edges; a locked
// frame also gets a centred square with an X in its colour. False without view pixels, without a
// zoom, for a view picture that is not 24-bit or an empty rectangle; true, drawing nothing, for a
// rectangle wholly outside the picture.
bool DrawFrameOnView(const FrameOnView& frame, const RasterImage& view);

struct ViewPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const ViewPoint&) const = default;
};

// The selection outline and its eight grips, in window coordinates. Drawn with an inverting
// exclusive-or mix, so drawing them twice restores the window.
struct SelectionFrame {
  static constexpr int32_t kGripHalf = 5;
  std::array<ViewPoint, 5> outline;  // closed: the last point is the first
  // Centres in drawing order: the four corners (top-left, top-right, bottom-left, bottom-right),
  // then the midpoints of the top, bottom, left and right sides.
  std::array<ViewPoint, 8> grips;
  // The closed square outline of grip i, from (cx - 5, cy - 5) to (cx + 5, cy + 5).
  std::array<ViewPoint, 5> GripOutline(int i) const;
};

// `origin` is the view origin in the window; `rect` is in view coordinates.
SelectionFrame SelectionFrameGeometry(ViewPoint origin, const Rect& rect);

// The view picture's size for a page at a zoom, each product truncated toward zero.
std::pair<int32_t, int32_t> ZoomedSize(int32_t width, int32_t height, double zoom);
// Sets every byte of the picture's block (stride x height) to `value`; 255 whitens.
void FillPicture(const RasterImage& picture, uint8_t value);
// Copies the whole block when both pictures have the same kind, size, depth, planes and stride.
bool CopySameLayout(const RasterImage& from, const RasterImage& to);

// A picture layer's display copies as they lie over the view.
struct ViewLayer {
  const RasterImage* picture = nullptr;  // null: the mask alone
  const RasterImage* mask = nullptr;     // null: the picture alone
  Rect view;                             // view rectangle; the parts measure its size
};

// A part of the view drawn on its own. Every drawing is per pixel, so drawing into `pixels` at
// rectangles moved by Relative() gives exactly the pixels a drawing of the whole view gives there.
struct ViewRegion {
  Rect area;           // in view coordinates, inside the view
  RasterImage pixels;  // the view's pixels of `area`, with the view's stride
  // `rect` with `area`'s corner as its origin, saturated to 32 bits.
  Rect Relative(const Rect& rect) const;
};
// The part of `view` inside `area`; empty pixels when they do not meet.
ViewRegion RegionOfView(const RasterImage& view, const Rect& area);
// The smallest rectangle holding both; an empty one adds nothing.
Rect UnionOf(const Rect& a, const Rect& b);

// Lays the layer over the view, or over the region's pixels only. Fails when the parts do not
// fit the rectangle.
Status DrawViewLayer(const ViewLayer& layer, const RasterImage& view,
                     const ViewRegion* region = nullptr);

// One thing drawn on the view, bottom first.
using ViewItem = std::variant<ViewLayer, FrameOnView>;

// Draws `area` of the 24-bit view: the background's pixels there (white without a background of
// the view's layout: whitening reads nothing), then every item in order. The area is drawn in bands
// of rows, each band finished before the next, so a band stays in the processor's cache while every
// item is laid over it; large areas share their bands among a few threads. Every drawing is per
// pixel, so the pixels are those of drawing each item over the whole view. The items' pictures must
// stay unchanged until it returns.
void RenderViewArea(const RasterImage& view, const RasterImage* background, const Rect& area,
                    const std::vector<ViewItem>& items);
// Up to this many threads draw one render (1: the calling thread alone).
void SetViewRenderThreads(unsigned threads);

}  // namespace lumo
