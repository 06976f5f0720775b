// The layer's pictures at output size (copies and the output cache) and the laying of the layer
// over the view and over a page.
#include <bit>
#include <climits>

#include "imaging/compositing.h"
#include "imaging/layer_images.h"
#include "imaging/rotation.h"

namespace lumo {
namespace {

// Cache block: flags, one 24-byte header per part present, the rotation byte, then the pixels.
constexpr size_t kCacheHeader = kRasterBlockHeader;

// Compares the edges instead of subtracting them, so extreme coordinates cannot overflow; a
// reversed rectangle counts as empty too.
bool NonEmpty(const Rect& r) {
  return r.left < r.right && r.top < r.bottom;
}

// Gives the place of the rotation byte: past the flags byte and one header for each of the two low
// bits set. With 24-byte headers that is 25 for one part and 49 for both, and the pixels begin one
// byte later.
size_t RotationOffset(uint8_t flags) {
  return 1 + kCacheHeader * size_t(std::popcount(flags & 3u));
}

}  // namespace

// The managed block is looked at first because the plain picture of a managed part may be only its
// reduced copy. The view returned for a managed part points into mapped memory, so it must not be
// used once the lock is released.
std::optional<RasterImage> LayerImages::Source(const Part& part, MemoryLock* lock) const {
  if (part.managed) {
    if (lock == nullptr) return std::nullopt;
    return RasterBlockView(lock->Address(part.managed));
  }
  if (part.plain.empty()) return std::nullopt;
  return part.plain.image();
}

// Managed parts are in their loaded orientation: they are scaled to the turned-back size and
// then turned; plain parts are already turned.
std::optional<LayerImages::OutputShape> LayerImages::OutputShapeOf(
    const Part& part, const RasterImage& source) const {
  // The size is held in 64 bits and checked against the 32-bit range before the casts below; an
  // empty or reversed page rectangle gives no shape.
  int64_t width = Width64(geometry_.page), height = Height64(geometry_.page);
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
  if (source.bits != 8 && source.bits != 24) return std::nullopt;
  OutputShape shape;
  shape.turn = part.managed ? QuarterTurn(geometry_.rotation) : QuarterTurn::kNone;
  shape.header.width = int32_t(width);
  shape.header.height = int32_t(height);
  shape.header.bits = source.bits;
  shape.header.stride = StrideFor(int32_t(width), source.bits);
  if (shape.header.stride == 0) return std::nullopt;
  return shape;
}

// Scales straight into `destination` when nothing is to be turned; a turned part needs the
// unturned scale first.
Status LayerImages::FillOutput(const OutputShape& shape, const RasterImage& source,
                               const RasterImage& destination) const {
  // Keeps the status code of the failed scaling and only puts the context in front of its message,
  // so callers can still tell the kinds of failure apart.
  const auto unscaled = [](const Status& why) {
    return Status::Fail(why.code(),
                        "the layer's part cannot be scaled to the page size: " + why.message());
  };
  if (shape.turn == QuarterTurn::kNone) {
    if (Status scaled = ScalePicture(scaler_.get(), &source, &destination); !scaled)
      return unscaled(scaled);
    return Status::Ok();
  }
  // An odd turn exchanges width and height, so the scale aims at the exchanged size. For a 300 x
  // 200 page and one quarter turn the part is scaled to 200 x 300, and the turn then fills the 300
  // x 200 destination.
  const bool odd = uint8_t(shape.turn) & 1;
  const int32_t width = odd ? shape.header.height : shape.header.width;
  const int32_t height = odd ? shape.header.width : shape.header.height;
  PlainPicture scaled = PlainPicture::Create(width, height, shape.header.bits);
  if (!scaled)
    return OutOfMemory("the layer's " + std::to_string(width) + " x " + std::to_string(height) +
                       " part before its turn");
  if (Status made = ScalePicture(scaler_.get(), &source, scaled.get()); !made)
    return unscaled(made);
  return RotateInto(scaled.image(), shape.turn, destination);
}

// Drops the reason of a failure and returns an empty picture; Compose calls OutputCopyOf directly
// to keep the message.
PlainPicture LayerImages::OutputCopy(LayerPart which, MemoryLock* lock) const {
  PlainPicture copy;
  if (!OutputCopyOf(which, lock, copy)) return {};
  return copy;
}

// `copy` is assigned only after the fill has succeeded, so the caller's picture stays as it was on
// each failure.
Status LayerImages::OutputCopyOf(LayerPart which, MemoryLock* lock, PlainPicture& copy) const {
  const char* name = which == LayerPart::kMask ? "mask" : "picture";
  const Part& part = parts_[which == LayerPart::kMask ? kMask : kPicture];
  std::optional<RasterImage> source = Source(part, lock);
  if (!source)
    return Status::Fail(std::string("the layer's ") + name +
                        (part.managed ? " cannot be read without the memory lock" : " is missing"));
  std::optional<OutputShape> shape = OutputShapeOf(part, *source);
  if (!shape)
    return Status::Fail(std::string("the layer's ") + name + " has no output size of 8 or 24 bits");
  PlainPicture made = PlainPicture::Create(shape->header.width, shape->header.height, source->bits);
  if (!made) return OutOfMemory(std::string("the layer's ") + name + " at the page size");
  if (Status filled = FillOutput(*shape, *source, made.image()); !filled) return filled;
  copy = std::move(made);
  return Status::Ok();
}

// Works by two sets of flags: cache_.flags names the parts the cache covers, in_place tells which
// of them are read from the part itself. Only the remaining ones are looked up in the block, which
// needs a held lock.
std::optional<RasterImage> LayerImages::CachedPart(MemoryLock* lock, int which) const {
  if (!cache_.built || !(cache_.flags & (1u << which))) return std::nullopt;
  if (cache_.in_place[which]) return Source(parts_[which], lock);
  if (!output_cache_ || lock == nullptr || !*lock) return std::nullopt;
  uint8_t* block = lock->Address(output_cache_);
  if (block == nullptr) return std::nullopt;
  // The block's own flags count only the parts copied into it and can be fewer than cache_.flags.
  // The offsets must follow this byte: with the picture in place and the mask copied it is 2, and
  // the mask's header is the first one.
  uint8_t flags = block[0];
  if (!(flags & (1u << which))) return std::nullopt;
  std::optional<RasterImage> headers[2];
  size_t offset = 1;
  for (int i = 0; i < 2; ++i) {
    if (!(flags & (1u << i))) continue;
    headers[i] = RasterBlockView(block + offset);
    offset += kCacheHeader;
  }
  // The pixels start after the rotation byte, the picture's before the mask's, so the mask's
  // offset needs the picture's byte size when the block holds both.
  offset = RotationOffset(flags) + 1;
  if (which == kMask && headers[kPicture]) offset += headers[kPicture]->ByteSize();
  RasterImage part = *headers[which];
  // The stored header supplies only the shape here. The pixel address is set anew because another
  // header and the rotation byte can lie between a header and its pixels.
  part.pixels = block + offset;
  return part;
}

std::optional<RasterImage> LayerImages::CachedPicture(MemoryLock& lock) const {
  return CachedPart(&lock, kPicture);
}

std::optional<RasterImage> LayerImages::CachedMask(MemoryLock& lock) const {
  return CachedPart(&lock, kMask);
}

Status LayerImages::BuildOutputCache() {
  const Rect& page = geometry_.page;
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  if (!NonEmpty(page)) return Status::Fail("the layer's page rectangle is empty");
  if (cache_.built) {
    // The size of the page rectangle is compared, not its position, so a layer that has only moved
    // keeps its cache. Changed pixels are not noticed here; whoever replaces a part has to drop
    // the cache.
    if (cache_.flags == ContentFlags() && cache_.rotation == geometry_.rotation &&
        cache_.width == Width64(page) && cache_.height == Height64(page))
      return Status::Ok();
    FreeOutputCache();
  }

  const uint8_t flags = uint8_t(ContentFlags());
  if (flags == 0) return Status::Fail("the layer has no picture and no mask");
  // One lock for the whole build: the parts are scaled (and turned) straight into the block.
  MemoryLock lock(*memory_);
  if (!lock) return Status::Fail("the memory manager cannot be locked");
  std::optional<RasterImage> sources[2];
  std::optional<OutputShape> shapes[2];
  CacheState state;
  uint8_t copied = 0;  // the parts the block holds
  for (int i = 0; i < 2; ++i) {
    if (!(flags & (1u << i))) continue;
    sources[i] = Source(parts_[i], &lock);
    if (sources[i]) shapes[i] = OutputShapeOf(parts_[i], *sources[i]);
    // Also catches a part that could not be read, since its shape was then never set.
    if (!shapes[i])
      return Status::Fail(std::string("the layer's ") + (i == kMask ? "mask" : "picture") +
                          " has no output size of 8 or 24 bits");
    const RasterImage& from = *sources[i];
    const RasterImage& to = shapes[i]->header;
    // The scale would be an exact copy.
    state.in_place[i] = shapes[i]->turn == QuarterTurn::kNone && from.width == to.width &&
                        from.height == to.height && from.stride == to.stride;
    // A managed part under a rotation other than 0 ends up here even when its size already equals
    // the page's, because it is stored unturned.
    if (!state.in_place[i]) copied = uint8_t(copied | (1u << i));
  }
  ManagedBlock handle;
  if (copied != 0) {
    // Summed in 64 bits so that the limit test below sees the true size before it is narrowed for
    // the allocation.
    uint64_t size = RotationOffset(copied) + 1;
    for (int i = 0; i < 2; ++i)
      if (copied & (1u << i)) size += shapes[i]->header.ByteSize();
    if (size > UINT32_MAX) return Status::Fail("the output pictures are larger than a block holds");
    handle = ManagedBlock::Allocate(*memory_, size_t(size));
    // A null address is the sign that the allocation failed; nothing is written to the block
    // before this is tested.
    uint8_t* block = lock.Address(handle);
    const bool allocated = block != nullptr;
    Status written = allocated ? Status::Ok() : Status(OutOfMemory("the layer's output pictures"));
    if (written) {
      block[0] = copied;
      size_t header = 1;
      size_t pixels = RotationOffset(copied) + 1;
      for (int i = 0; i < 2 && written; ++i) {
        // `header` and `pixels` advance only for copied parts, picture first; CachedPart walks the
        // block in the same order, so the two must change together.
        if (!(copied & (1u << i))) continue;
        RasterImage part = shapes[i]->header;
        part.pixels = block + pixels;
        WriteRasterBlockHeader(block + header, part);
        written = FillOutput(*shapes[i], *sources[i], part);
        header += kCacheHeader;
        pixels += part.ByteSize();
      }
      // After a full loop `header` stands just past the last header, which is
      // RotationOffset(copied). If a fill failed with a part still to come, the byte lands
      // earlier, which does no harm because the block is not kept.
      block[header] = geometry_.rotation;
    }
    lock.Release();  // unmapped before a free
    if (!written) return written;
  }
  // The members are set only now, after every fill has succeeded. When all parts are read in place
  // the handle is empty, yet the cache still counts as built.
  output_cache_ = std::move(handle);
  state.built = true;
  state.flags = flags;
  state.rotation = geometry_.rotation;
  state.width = Width64(page);
  state.height = Height64(page);
  cache_ = state;
  return Status::Ok();
}

std::optional<ViewLayer> LayerImages::ViewPartsOf(uint8_t visibility) const {
  if (!geometry_.zoom_set) return std::nullopt;
  // Must come before the display pointers are taken, because the waiting work can make or replace
  // the display copies.
  DisplayReady();
  const RasterImage* picture = parts_[kPicture].display.get();
  const RasterImage* mask = parts_[kMask].display.get();
  // Bit 1 of the visibility value shows the picture and bit 2 the mask; 3 shows both.
  const bool show_picture = visibility & 1, show_mask = visibility & 2;
  ViewLayer shown{nullptr, nullptr, geometry_.view};
  if (picture && show_picture) shown.picture = picture;
  if (mask && show_mask) shown.mask = mask;
  if (shown.picture == nullptr && shown.mask == nullptr) return std::nullopt;
  return shown;
}

Status LayerImages::DrawLayerOnView(const RasterImage& view, uint8_t visibility,
                                    const ViewRegion* region) const {
  if (view.pixels == nullptr) return Status::Fail("the view has no pixels");
  if (view.bits != 24) return Status::Fail("the view is not a 24-bit picture");
  // Tested here although ViewPartsOf tests it too: it makes a missing zoom an error, so that an
  // empty result below can only mean that nothing is to be shown.
  if (!geometry_.zoom_set) return Status::Fail("the layer has no zoom for the view");
  const std::optional<ViewLayer> shown = ViewPartsOf(visibility);
  if (!shown) return Status::Ok();  // nothing shown
  if (Status drawn = DrawViewLayer(*shown, view, region); !drawn)
    return Status::Fail("the layer's display pictures cannot be drawn: " + drawn.message());
  return Status::Ok();
}

Status LayerImages::Compose(const RasterImage& page, MemoryLock* lock, int wanted_parts) {
  const Rect& rect = geometry_.page;
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  if (page.pixels == nullptr) return Status::Fail("the page has no pixels");
  if (!NonEmpty(rect)) return Status::Fail("the layer's page rectangle is empty");
  // A layer wholly off the page is a success and costs neither a lock nor a scale. On a page 1000
  // wide, a left edge of 1000 is outside while 999 still goes on.
  if (rect.right <= 0 || rect.bottom <= 0 || rect.left >= page.width || rect.top >= page.height)
    return Status::Ok();
  // Declared ahead of the parts so that a lock taken here lasts until the laying is done. A
  // caller's lock object that is not actually locked is treated like none.
  std::optional<MemoryLock> own;
  MemoryLock* held = lock != nullptr && lock->locked() ? lock : nullptr;
  bool needs_lock = output_cache_ || parts_[kPicture].managed || parts_[kMask].managed;
  if (needs_lock && held == nullptr) {
    own.emplace(*memory_);
    if (!*own) return Status::Fail("the memory manager cannot be locked");
    held = &*own;
  }
  const bool wanted[2] = {(wanted_parts & kHasPicture) != 0, (wanted_parts & kHasMask) != 0};
  std::optional<RasterImage> parts[2];
  // Owns the pixels that `parts` points to when there is no cache, so it has to live until LayOver
  // returns.
  PlainPicture copies[2];
  for (int i = 0; i < 2; ++i) {
    if (!wanted[i]) continue;
    if (cache_.built) {
      parts[i] = CachedPart(held, i);
    } else if (parts_[i].present()) {
      const LayerPart part = i == kMask ? LayerPart::kMask : LayerPart::kPicture;
      if (Status made = OutputCopyOf(part, held, copies[i]); !made) return made;
      parts[i] = copies[i].image();
    }
  }
  // One missing part is accepted and passed on as null; only when no wanted part is there does the
  // call fail.
  if (!parts[kPicture] && !parts[kMask])
    return Status::Fail("the layer has nothing to lay on the page");
  if (Status laid = LayOver(parts[kPicture] ? &*parts[kPicture] : nullptr,
                            parts[kMask] ? &*parts[kMask] : nullptr, rect, page);
      !laid)
    return Status::Fail("the layer's pictures cannot be laid on the page: " + laid.message());
  return Status::Ok();
}

// Compose does not look at the page's depth, so each of its three callers checks it first.
Status LayerImages::ComposeLayerOnPage(const RasterImage& page, MemoryLock* lock) {
  if (page.bits != 24) return Status::Fail("the page is not a 24-bit picture");
  return Compose(page, lock, kHasPicture | kHasMask);
}

Status LayerImages::ComposePictureOnPage(const RasterImage& page, MemoryLock* lock) {
  if (page.bits != 24) return Status::Fail("the page is not a 24-bit picture");
  return Compose(page, lock, kHasPicture);
}

Status LayerImages::ComposeMaskOnPage(const RasterImage& page, MemoryLock* lock) {
  if (page.bits != 8) return Status::Fail("the page is not an 8-bit picture");
  return Compose(page, lock, kHasMask);
}

}  // namespace lumo
