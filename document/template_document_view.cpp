// The page block and the view pictures of a template document, and the rendering of the view.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "document/template_document.h"
#include "imaging/view_render.h"

namespace lumo {

namespace {

constexpr uint8_t kWhite = 0xFF;

PlainPicture WhitePicture(int32_t width, int32_t height) {
  PlainPicture picture = PlainPicture::Create(width, height, 24);
  FillPicture(picture.image(), kWhite);
  return picture;
}

bool DrawFrame(const PhotoFrame& frame, const RasterImage& view, const ViewRegion* region) {
  // A region without pixels lies outside what can be drawn, so there is nothing to do and that
  // counts as success.
  if (region != nullptr && region->pixels.pixels == nullptr) return true;
  const FrameColour colour = frame.colour();
  FrameOnView on_view;
  // The region's pixels start at its own corner, so the frame's rectangle is made relative to it.
  // Without a region, view coordinates serve as they are.
  on_view.view = region != nullptr ? region->Relative(frame.view_rect()) : frame.view_rect();
  on_view.line_width = frame.view_line_width();
  on_view.locked = frame.locked();
  on_view.red = colour.red;
  on_view.green = colour.green;
  on_view.blue = colour.blue;
  on_view.zoom_set = frame.zoom_set();
  return DrawFrameOnView(on_view, region != nullptr ? region->pixels : view);
}

}  // namespace

// Drops the pictures alone; the page size, the zoom and the layers stay.
void TemplateDocument::FreePagePictures() {
  page_block_.reset();
  page_fill_ = PageFill::kNone;
  view_picture_.Reset();
  view_background_.Reset();
}

Status TemplateDocument::MakePageBlock(uint32_t width, uint32_t height) {
  constexpr uint32_t kLargest = std::numeric_limits<int32_t>::max();
  const std::string size_text = std::to_string(width) + " x " + std::to_string(height);
  // A side beyond the signed 32-bit range gets stride 0, which keeps the casts lossless and is
  // refused below.
  const int32_t stride =
      width > kLargest || height > kLargest ? 0 : PageCanvasStride(int32_t(width));
  // Worked out in 64 bits, where two pages of the largest stride and height still fit, so the
  // limit is tested on the true size. A stride of 3000 and a height of 2000 take 12,000,000 bytes
  // plus the header.
  const uint64_t size = kRasterBlockHeader + 2 * uint64_t(stride) * height;
  if (stride == 0 || size > std::numeric_limits<uint32_t>::max())
    return Status::Fail("a page of " + size_text + " pixels is larger than a page block holds");
  ManagedBlock handle = ManagedBlock::Allocate(*memory_, std::size_t(size));
  if (!handle) return OutOfMemory("the pages of " + size_text + " pixels");
  MemoryLock lock(*memory_);
  uint8_t* block = lock.Address(handle);
  if (block == nullptr) return Status::Fail("the memory manager cannot lock the page block");
  RasterImage header;
  header.width = int32_t(width);
  header.height = int32_t(height);
  header.stride = stride;
  header.bits = 24;
  WriteRasterBlockHeader(block, header);
  // Handed over only now, so page_block_ never holds a block without its header. The pixels are
  // still unwritten, and kNone makes WorkingPage fill them at first use.
  page_block_ = std::move(handle);
  page_fill_ = PageFill::kNone;
  return Status::Ok();
}

void TemplateDocument::MakeViewPictures() {
  // The page block was made, so both sides fit 32-bit signed values.
  const auto [width, height] = ZoomedSize(int32_t(page_width_), int32_t(page_height_), zoom_);
  // Either may fail alone; the document then works without it.
  view_picture_ = WhitePicture(width, height);
  view_background_ = WhitePicture(width, height);
}

Status TemplateDocument::SetPageSize(uint32_t width, uint32_t height) {
  // The old pictures go before anything is checked, so a failure leaves the document without page
  // or view pictures, and the old and new blocks are not held at the same time.
  FreePagePictures();
  if (width == 0 || height == 0) return Status::Fail("a page needs a width and a height");
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  page_width_ = width;
  page_height_ = height;
  if (Status made = MakePageBlock(width, height); !made) return made;
  if (view_enabled_) MakeViewPictures();
  MarkViewStale();
  return Status::Ok();
}

// Only notes the zoom and turns the view on. The view pictures are made in SetPageSize, so a
// document that is to have a view needs this call before that one.
void TemplateDocument::SetDisplayScale(double zoom) {
  if (!std::isfinite(zoom) || zoom <= 0.0) return;
  zoom_ = zoom;
  view_enabled_ = true;
}

// The first area is taken as it is and later ones are joined to it. When the whole view is stale
// already, stale_area_ is empty and stays so, as a part must not narrow the redraw.
void TemplateDocument::MarkViewStale(const Rect& area) {
  if (!view_stale_) {
    view_stale_ = true;
    stale_area_ = area;
  } else if (stale_area_) {
    stale_area_ = UnionOf(*stale_area_, area);
  }
}

// Lays down the background and then draws the layers from the bottom up, so that higher ones cover
// lower ones. With a stale area, both steps keep to that part. A view that is not stale is drawn
// again in full.
bool TemplateDocument::RenderView() {
  if (!view_enabled_ || view_picture_.empty()) return false;
  const RasterImage& view = view_picture_.image();
  std::optional<ViewRegion> region;
  if (view_stale_ && stale_area_) region = RegionOfView(view, *stale_area_);
  const ViewRegion* part = region ? &*region : nullptr;
  if (!view_background_.empty()) {
    if (part == nullptr) {
      (void)CopySameLayout(view_background_.image(), view);
    } else if (part->pixels.pixels != nullptr) {
      // The same area is cut from the background, which was made with the view's size, so rows
      // match one to one. They are copied singly because the rows of a region do not adjoin in
      // memory; at 24 bits a pixel takes 3 bytes.
      const ViewRegion from = RegionOfView(view_background_.image(), part->area);
      const size_t row_bytes = size_t(part->pixels.width) * 3;
      for (int32_t y = 0; y < part->pixels.height; ++y)
        std::memcpy(part->pixels.Row(y), from.pixels.Row(y), row_bytes);
    }
  }
  for (LayerEntry* e = first_; e != nullptr; e = e->next()) {
    const Layer* layer = e->layer();
    if (layer == nullptr) continue;
    // A layer that cannot be drawn (no display copies yet) is passed over.
    if (const PictureLayer* picture = layer->AsPicture()) {
      if ((picture->visibility() & (kShowPicture | kShowMask)) != 0)
        (void)picture->images().DrawLayerOnView(view, picture->visibility(), part);
    } else if (const PhotoFrame* frame = layer->AsFrame()) {
      if (frame->visibility() != 0) (void)DrawFrame(*frame, view, part);
    }
  }
  // Cleared even when a layer was passed over, so such a layer does not make each later call
  // render again.
  view_stale_ = false;
  stale_area_.reset();
  return true;
}

// The picture stays the document's own: SetPageSize frees it, so the pointer must be fetched again
// after that.
const RasterImage* TemplateDocument::GetViewPicture() {
  if (!view_enabled_ || view_picture_.empty()) return nullptr;
  if (view_stale_) RenderView();
  return &view_picture_.image();
}

Status TemplateDocument::SetViewBackground(const RasterImage& picture) {
  if (view_background_.empty()) return Status::Fail("the document has no view background");
  if (picture.pixels == nullptr || !picture.SameLayout(view_background_.image()))
    return Status::Fail("the picture has not the view background's layout");
  (void)CopySameLayout(picture, view_background_.image());
  // The view gets the bare background at once, and the stale mark has the layers drawn over it at
  // the next render.
  if (!view_picture_.empty()) (void)CopySameLayout(picture, view_picture_.image());
  MarkViewStale();
  return Status::Ok();
}

// The caller must hold the lock already and keep it while it uses the pixels, since they point
// into the locked block.
std::optional<RasterImage> TemplateDocument::WorkingPage(MemoryLock& lock, PageContent content) {
  const bool reset = content == PageContent::kClean;
  if (!page_block_ || !lock.locked()) return std::nullopt;
  uint8_t* block = lock.Address(page_block_);
  if (block == nullptr) {
    // A block the manager no longer knows cannot be freed either.
    page_block_.Forget();
    return std::nullopt;
  }
  std::optional<RasterImage> page = RasterBlockView(block);
  if (!page) return std::nullopt;
  uint8_t* clean = page->pixels;
  const size_t bytes = page->ByteSize();
  // The working page follows the clean one directly, so its pixels start one page size further on.
  page->pixels = clean + bytes;
  // A clean page not yet written is white by definition: the working page is made white
  // without reading it.
  if (reset && page_fill_ == PageFill::kBoth) {
    std::memcpy(page->pixels, clean, bytes);
  } else if (reset) {
    std::memset(page->pixels, kWhite, bytes);
    // The clean page is still unwritten, and kWorking says so: further clean requests come back to
    // this branch and do not touch it.
    page_fill_ = PageFill::kWorking;
  } else if (page_fill_ != PageFill::kBoth) {
    // In state kWorking the working page may hold someone's drawing, so only the clean page is
    // filled. From kNone both are unwritten and both become white.
    if (page_fill_ == PageFill::kNone) std::memset(page->pixels, kWhite, bytes);
    std::memset(clean, kWhite, bytes);
    page_fill_ = PageFill::kBoth;
  }
  return page;
}

}  // namespace lumo
