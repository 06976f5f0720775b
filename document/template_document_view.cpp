// The page block and the view pictures of a template document, and the rendering of the view.
#include <algorithm>
#include <cstring>
#include <limits>

#include "document/geometry.h"
#include "document/template_document.h"

namespace lumo {

namespace {

constexpr uint8_t kWhite = 0xFF;

PlainPicture WhitePicture(int32_t width, int32_t height) {
  PlainPicture picture = PlainPicture::Create(width, height, 24);
  if (picture) std::memset(picture.image().pixels, kWhite, picture.image().ByteSize());
  return picture;
}

void FillSpan(const RasterImage& view, int64_t y, int64_t x0, int64_t x1, const uint8_t bgr[3]) {
  if (y < 0 || y >= view.height) return;
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, view.width);
  uint8_t* row = view.Row(int32_t(y));
  for (int64_t x = x0; x < x1; ++x) std::memcpy(row + 3 * x, bgr, 3);
}

// Stands in for the imaging renderer's frame drawing until it is available: the border in the
// frame's colour (black when locked) and, on a locked frame, the centred square with its X.
bool DrawFrame(const PhotoFrame& frame, const RasterImage& view) {
  if (!view.HasPixels() || view.bits != 24 || !frame.zoom_set()) return false;
  const Rect& r = frame.view_rect();
  if (r.top >= r.bottom || r.left >= r.right) return false;
  if (r.right <= 0 || r.bottom <= 0 || r.left >= view.width || r.top >= view.height) return true;
  const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
  const int64_t d = frame.view_line_width();
  const FrameColour c = frame.colour();
  const uint8_t colour[3] = {c.blue, c.green, c.red};
  const uint8_t black[3] = {0, 0, 0};
  const uint8_t* border = frame.locked() ? black : colour;
  // Only the rows inside the picture are visited, so a huge frame costs its visible part.
  const int64_t first_row = std::max<int64_t>(0, -int64_t(r.top));
  const int64_t last_row = std::min<int64_t>(h, int64_t(view.height) - r.top);
  for (int64_t k = first_row; k < last_row; ++k) {
    const int64_t y = r.top + k;
    if (k < d || k >= h - d) {
      FillSpan(view, y, r.left, r.right, border);
    } else {
      FillSpan(view, y, r.left, r.left + d, border);
      FillSpan(view, y, r.right - d, r.right, border);
    }
  }
  if (!frame.locked()) return true;
  const int64_t side = std::min(w, h) / 5;
  const int64_t sx = (w - side) / 2, sy = (h - side) / 2;
  const int64_t top_row = std::max<int64_t>(sy + 1, -int64_t(r.top));
  const int64_t bottom_row = std::min<int64_t>(sy + side, int64_t(view.height) - 1 - r.top);
  for (int64_t row = top_row; row <= bottom_row; ++row) {
    const int64_t y = r.top + row;
    const int64_t x = r.left + sx;
    if (row <= sy + d || row >= sy + side - d + 1) {
      FillSpan(view, y, x, x + side, colour);
    } else if (row <= sy + side - 1) {
      FillSpan(view, y, x, x + d, colour);
      FillSpan(view, y, x + side - d, x + side, colour);
      const int64_t k1 = sx + (row - sy) - 1;
      const int64_t k2 = sx + sy + 2 * d + side - 2 - row;
      FillSpan(view, y, r.left + k1, r.left + k1 + 1, colour);
      FillSpan(view, y, r.left + k2, r.left + k2 + 1, colour);
    }
  }
  return true;
}

}  // namespace

void TemplateDocument::FreePagePictures() {
  if (page_block_ != 0 && memory_ != nullptr) memory_->Free(page_block_);
  page_block_ = 0;
  view_picture_.Reset();
  view_background_.Reset();
}

bool TemplateDocument::MakePageBlock(uint32_t width, uint32_t height) {
  constexpr uint32_t kLargest = std::numeric_limits<int32_t>::max();
  if (width > kLargest || height > kLargest) return false;
  const int32_t stride = PageCanvasStride(int32_t(width));
  if (stride == 0) return false;
  const uint64_t size = kRasterBlockHeader + 2 * uint64_t(stride) * height;
  if (size > std::numeric_limits<uint32_t>::max()) return false;
  const uint32_t handle = memory_->Allocate(std::size_t(size));
  if (handle == 0) return false;
  MemoryLock lock(*memory_);
  uint8_t* block = lock.Address(handle);
  if (block == nullptr) {
    lock.Release();
    memory_->Free(handle);
    return false;
  }
  std::memset(block, kWhite, std::size_t(size));
  RasterImage header;
  header.width = int32_t(width);
  header.height = int32_t(height);
  header.stride = stride;
  header.bits = 24;
  WriteRasterBlockHeader(block, header);
  page_block_ = handle;
  return true;
}

void TemplateDocument::MakeViewPictures() {
  const int32_t width = TruncateToInt32(page_width_ * zoom_);
  const int32_t height = TruncateToInt32(page_height_ * zoom_);
  // Either may fail alone; the document then works without it.
  view_picture_ = WhitePicture(width, height);
  view_background_ = WhitePicture(width, height);
}

bool TemplateDocument::SetPageSize(uint32_t width, uint32_t height) {
  FreePagePictures();
  if (width == 0 || height == 0 || memory_ == nullptr) return false;
  page_width_ = width;
  page_height_ = height;
  if (!MakePageBlock(width, height)) return false;
  if (view_enabled_) MakeViewPictures();
  MarkViewStale();
  return true;
}

void TemplateDocument::SetDisplayScale(double zoom) {
  if (!std::isfinite(zoom) || zoom <= 0.0) return;
  zoom_ = zoom;
  view_enabled_ = true;
}

bool TemplateDocument::RenderView() {
  if (!view_enabled_ || view_picture_.empty()) return false;
  const RasterImage& view = view_picture_.image();
  if (!view_background_.empty() && view_background_.image().SameLayout(view))
    std::memcpy(view.pixels, view_background_.image().pixels, view.ByteSize());
  for (LayerEntry* e = first_; e != nullptr; e = e->next()) {
    const Layer* layer = e->layer();
    if (layer == nullptr) continue;
    // A layer that cannot be drawn (no display copies yet) is passed over.
    if (const PictureLayer* picture = layer->AsPicture()) {
      if ((picture->visibility() & (kShowPicture | kShowMask)) != 0)
        (void)picture->images().DrawLayerOnView(view, picture->visibility());
    } else if (const PhotoFrame* frame = layer->AsFrame()) {
      if (frame->visibility() != 0) (void)DrawFrame(*frame, view);
    }
  }
  view_stale_ = false;
  return true;
}

const RasterImage* TemplateDocument::GetViewPicture() {
  if (!view_enabled_ || view_picture_.empty()) return nullptr;
  if (view_stale_) RenderView();
  return &view_picture_.image();
}

bool TemplateDocument::SetViewBackground(const RasterImage& picture) {
  if (view_background_.empty() || picture.pixels == nullptr ||
      !picture.SameLayout(view_background_.image()))
    return false;
  std::memcpy(view_background_.image().pixels, picture.pixels, picture.ByteSize());
  if (!view_picture_.empty() && view_picture_.image().SameLayout(picture))
    std::memcpy(view_picture_.image().pixels, picture.pixels, picture.ByteSize());
  MarkViewStale();
  return true;
}

std::optional<RasterImage> TemplateDocument::WorkingPage(MemoryLock& lock, bool reset) {
  if (page_block_ == 0 || !lock.locked()) return std::nullopt;
  uint8_t* block = lock.Address(page_block_);
  if (block == nullptr) {
    // A block the manager no longer knows cannot be freed either.
    page_block_ = 0;
    return std::nullopt;
  }
  std::optional<RasterImage> page = RasterBlockView(block);
  if (!page) return std::nullopt;
  uint8_t* clean = page->pixels;
  page->pixels = clean + page->ByteSize();
  if (reset) std::memcpy(page->pixels, clean, page->ByteSize());
  return page;
}

}  // namespace lumo
