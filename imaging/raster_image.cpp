/*
 * Lays out picture rows, allocates their storage and converts rows between pixel formats. Plain
 * pictures go from Create or CopyOf through CreateWithStride, which checks the sizes and takes a
 * zero-filled block that moves from owner to owner. Managed pictures are written once as a header
 * at the front of a memory-manager block, and MappedPicture later reads that header back under its
 * own lock. The header writer and reader must therefore agree on every offset. ConvertRow keeps no
 * state and works on rows its caller supplies.
 */
#include "imaging/raster_image.h"

#include <cstdlib>
#include <limits>

#include "platform/byte_order.h"
#include "platform/failure_injection.h"
#include "platform/zeroed_memory.h"

namespace lumo {

int32_t StrideFor(int32_t width, int bits) {
  if (width <= 0 || (bits != 8 && bits != 24 && bits != 32)) return 0;
  // Adding 3 and clearing the low two bits rounds up to a multiple of 4: 5 pixels at 24 bits are
  // 15 bytes and give 16. The sum is made in 64 bits so that the range test below sees the true
  // value.
  int64_t bytes = (int64_t(width) * bits / 8 + 3) & ~int64_t(3);
  return bytes > std::numeric_limits<int32_t>::max() ? 0 : int32_t(bytes);
}

int32_t PageCanvasStride(int32_t width) {
  if (width <= 0) return 0;
  // Three bytes a pixel, rounded up to an even count: 3 pixels take 9 bytes and give 10, where
  // StrideFor would give 12.
  int64_t bytes = (int64_t(width) * 3 + 1) & ~int64_t(1);
  return bytes > std::numeric_limits<int32_t>::max() ? 0 : int32_t(bytes);
}

bool FitsPlain(int32_t width, int32_t height, int bits) {
  if (width <= 0 || height <= 0) return true;
  // Row padding is not counted. 1024 x 1024 at 24 bits is exactly 3145728 bytes and still fits;
  // one more column does not.
  return uint64_t(width) * uint64_t(height) * uint64_t(bits / 8) <= kPlainLimit;
}

PlainPicture::~PlainPicture() {
  Reset();
}

PlainPicture::PlainPicture(PlainPicture&& other) noexcept
    : image_(other.image_), mapped_(other.mapped_) {
  // Clearing the source leaves one owner of the block; otherwise both destructors would free the
  // same pixels.
  other.image_ = RasterImage();
  other.mapped_ = 0;
}

PlainPicture& PlainPicture::operator=(PlainPicture&& other) noexcept {
  if (this != &other) {
    // The old block goes first, because the next two lines overwrite the pointer and mapped size
    // needed to free it.
    Reset();
    image_ = other.image_;
    mapped_ = other.mapped_;
    other.image_ = RasterImage();
    other.mapped_ = 0;
  }
  return *this;
}

void PlainPicture::Reset() {
  // The mapped size must be the one AllocateZeroed returned with these pixels, so the two fields
  // are set and cleared together.
  FreeZeroed({image_.pixels, mapped_});
  image_ = RasterImage();
  mapped_ = 0;
}

PlainPicture PlainPicture::CreateWithStride(int32_t width, int32_t height, int bits,
                                            int32_t stride) {
  PlainPicture picture;
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 24) || stride < width * (bits / 8))
    return picture;
  // Both factors are positive by now, and the 64-bit product of two 31-bit numbers cannot wrap.
  uint64_t size = uint64_t(stride) * uint64_t(height);
  if (size > (uint64_t(1) << 32) || PlainAllocationFailures().Next()) return picture;
  const ZeroedBytes pixels = AllocateZeroed(size_t(size));
  if (pixels.bytes == nullptr) return picture;
  picture.mapped_ = pixels.mapped;
  picture.image_.width = width;
  picture.image_.height = height;
  picture.image_.stride = stride;
  picture.image_.bits = uint16_t(bits);
  picture.image_.pixels = pixels.bytes;
  return picture;
}

PlainPicture PlainPicture::Create(int32_t width, int32_t height, int bits) {
  return CreateWithStride(width, height, bits, StrideFor(width, bits));
}

PlainPicture PlainPicture::CopyOf(const RasterImage& source) {
  // Keeping the source's stride lets the block be copied in one piece, padding included. A 32-bit
  // source yields an empty picture, as CreateWithStride takes 8 and 24 bits.
  PlainPicture copy = CreateWithStride(source.width, source.height, source.bits, source.stride);
  if (copy && source.pixels != nullptr)
    std::memcpy(copy.image_.pixels, source.pixels, source.ByteSize());
  if (copy) {
    // CreateWithStride does not set these two fields, so they are carried over by hand.
    copy.image_.kind = source.kind;
    copy.image_.planes = source.planes;
  }
  return copy;
}

// Fields are stored little-endian at fixed offsets: four of 32 bits, two of 16 and the pixel slot,
// 24 bytes in all, which is kRasterBlockHeader.
void WriteRasterBlockHeader(uint8_t* block, const RasterImage& h) {
  WriteLE32(block + 0, uint32_t(h.kind));
  WriteLE32(block + 4, uint32_t(h.width));
  WriteLE32(block + 8, uint32_t(h.height));
  WriteLE32(block + 12, uint32_t(h.stride));
  WriteLE16(block + 16, h.planes);
  WriteLE16(block + 18, h.bits);
  WriteLE32(block + 20, 0);  // the pixel slot is recomputed after every mapping
}

std::optional<RasterImage> RasterBlockView(const uint8_t* block) {
  if (block == nullptr) return std::nullopt;
  RasterImage h;
  h.kind = ReadLE32s(block + 0);
  h.width = ReadLE32s(block + 4);
  h.height = ReadLE32s(block + 8);
  h.stride = ReadLE32s(block + 12);
  h.planes = ReadLE16(block + 16);
  h.bits = ReadLE16(block + 18);
  // The pointer is derived from the current mapping and not from the stored slot, so the view
  // holds only while the block stays mapped at this address.
  h.pixels = const_cast<uint8_t*>(block) + kRasterBlockHeader;
  return h;
}

ManagedBlock CreateManagedPicture(MemoryManager& manager, int32_t width, int32_t height, int bits) {
  int32_t stride = StrideFor(width, bits);
  if (stride == 0 || height <= 0 || (bits != 8 && bits != 24)) return {};
  // For 1000 x 1000 at 24 bits the stride is 3000 and the block 3000024 bytes. A total above 32
  // bits is passed on as 0 instead of being cut down to a smaller size.
  uint64_t size = uint64_t(kRasterBlockHeader) + uint64_t(stride) * uint64_t(height);
  ManagedBlock handle = ManagedBlock::Allocate(manager, size > UINT32_MAX ? 0 : size_t(size));
  if (!handle) return {};
  MemoryLock lock(manager);
  uint8_t* block = lock.Address(handle);
  if (block == nullptr) {
    lock.Release();  // unmapped before the free
    return {};
  }
  RasterImage header;
  header.width = width;
  header.height = height;
  header.stride = stride;
  header.bits = uint16_t(bits);
  WriteRasterBlockHeader(block, header);
  return handle;
}

// A failed lock, a zero handle or a null address leaves image_ empty, which callers see through
// ok(). The lock is a member, so the pixels stay reachable until Release or destruction.
MappedPicture::MappedPicture(MemoryManager& manager, uint32_t handle) : lock_(manager) {
  if (!lock_ || handle == 0) return;
  uint8_t* block = lock_.Address(handle);
  if (block == nullptr) return;
  image_ = RasterBlockView(block);
}

// The palette is read for kPalette8 alone and must not be null there. Any depth other than 24 is
// handled as an 8-bit mask. Bytes past the last pixel, such as row padding, are left as they were.
void ConvertRow(SourceFormat format, const uint8_t* s, const Palette* palette, int width,
                int destination_bits, uint8_t* d) {
  if (destination_bits == 24) {
    switch (format) {
      case SourceFormat::kGrey8:
        for (int x = 0; x < width; ++x, d += 3) d[0] = d[1] = d[2] = s[x];
        return;
      case SourceFormat::kPalette8:
        // An 8-bit index cannot leave the 256-entry table, so the palette's count needs no check.
        for (int x = 0; x < width; ++x, d += 3) std::memcpy(d, palette->bgr[s[x]], 3);
        return;
      case SourceFormat::kBgr24:
        std::memcpy(d, s, size_t(width) * 3);
        return;
      case SourceFormat::kRgb24:
        for (int x = 0; x < width; ++x, d += 3, s += 3) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        }
        return;
      case SourceFormat::kBgra32:
        for (int x = 0; x < width; ++x, d += 3, s += 4) std::memcpy(d, s, 3);
        return;
      case SourceFormat::kRgba32:
        for (int x = 0; x < width; ++x, d += 3, s += 4) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        }
        return;
    }
    return;
  }
  switch (format) {
    case SourceFormat::kGrey8:
      std::memcpy(d, s, size_t(width));
      return;
    case SourceFormat::kPalette8:
      for (int x = 0; x < width; ++x) {
        const uint8_t* c = palette->bgr[s[x]];
        d[x] = GreyOf(c[0], c[1], c[2]);
      }
      return;
    case SourceFormat::kBgr24:
      for (int x = 0; x < width; ++x, s += 3) d[x] = GreyOf(s[0], s[1], s[2]);
      return;
    case SourceFormat::kRgb24:
      // GreyOf takes blue, green, red, so the indices run backwards here. Red 10, green 20, blue
      // 30 gives (30 + 120 + 30) / 10 = 18.
      for (int x = 0; x < width; ++x, s += 3) d[x] = GreyOf(s[2], s[1], s[0]);
      return;
    case SourceFormat::kBgra32:
    case SourceFormat::kRgba32:
      for (int x = 0; x < width; ++x, s += 4) d[x] = s[3];
      return;
  }
}

}  // namespace lumo
