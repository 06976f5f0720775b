#pragma once
// The one in-memory picture record, its two storages (plain memory for small pictures, a memory
// manager block for large ones) and the colour conversions every loader and compositor uses.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/memory_manager.h"
#include "platform/raster_record.h"

namespace lumo {

inline constexpr std::size_t kPlainLimit = 3145728;  // bytes; exactly this much is still plain
inline constexpr int kRasterBlockHeader = 24;

// Rows padded to a multiple of 4 bytes. Zero for a width or depth that cannot be laid out.
int32_t StrideFor(int32_t width, int bits);
// The compositor's page canvas: rows padded to 2 bytes.
int32_t PageCanvasStride(int32_t width);
// width x height x bytes per pixel <= kPlainLimit, without overflow.
bool FitsPlain(int32_t width, int32_t height, int bits);

// Grey rule: (3 R + 6 G + B) / 10, integer division.
inline uint8_t GreyOf(uint8_t blue, uint8_t green, uint8_t red) {
  return uint8_t((3u * red + 6u * green + blue) / 10u);
}

// A plain picture: owns its pixel block (zero-filled) and carries the header.
class PlainPicture {
 public:
  PlainPicture() = default;
  ~PlainPicture();
  PlainPicture(PlainPicture&& other) noexcept;
  PlainPicture& operator=(PlainPicture&& other) noexcept;
  PlainPicture(const PlainPicture&) = delete;
  PlainPicture& operator=(const PlainPicture&) = delete;

  // Empty when the sizes are invalid or the allocation fails.
  static PlainPicture Create(int32_t width, int32_t height, int bits);
  // Same as Create but with a caller-chosen stride (the page canvas rows).
  static PlainPicture CreateWithStride(int32_t width, int32_t height, int bits, int32_t stride);
  // A whole-block copy (header and stride x height bytes).
  static PlainPicture CopyOf(const RasterImage& source);

  bool empty() const { return image_.pixels == nullptr; }
  explicit operator bool() const { return image_.pixels != nullptr; }
  const RasterImage& image() const { return image_; }
  const RasterImage* get() const { return empty() ? nullptr : &image_; }
  uint8_t* Row(int32_t y) const { return image_.Row(y); }
  void Reset();

 private:
  RasterImage image_;
  size_t mapped_ = 0;  // see AllocateZeroed
};

// A managed picture inside a memory-manager block: 24-byte header, then the rows.
// Empty on failure. The header is written under its own lock.
ManagedBlock CreateManagedPicture(MemoryManager& manager, int32_t width, int32_t height, int bits);
// Reads the header of a mapped RasterBlock and points its pixels past it.
std::optional<RasterImage> RasterBlockView(const uint8_t* block);
void WriteRasterBlockHeader(uint8_t* block, const RasterImage& header);

// Maps a managed picture for the length of a scope: lock, address, unlock, flush.
class MappedPicture {
 public:
  MappedPicture(MemoryManager& manager, uint32_t handle);
  bool ok() const { return image_.has_value(); }
  explicit operator bool() const { return ok(); }
  const RasterImage& image() const { return *image_; }
  const RasterImage* get() const { return image_ ? &*image_ : nullptr; }
  void Release() {
    image_.reset();
    lock_.Release();
  }

 private:
  MemoryLock lock_;
  std::optional<RasterImage> image_;
};

// Row conversions between the stored forms a decoder meets and the two targets (24 and 8 bits).
enum class SourceFormat {
  kGrey8,     // one level per pixel
  kPalette8,  // index into a palette of blue, green, red entries
  kBgr24,
  kRgb24,
  kBgra32,
  kRgba32,
};

struct Palette {
  // Entries as blue, green, red; unused entries are black.
  uint8_t bgr[256][3] = {};
  int count = 0;
};

// Converts one row of `width` pixels to a 24-bit (colour) or 8-bit (mask) destination row.
// Palette pictures go through their palette: colours for a 24-bit destination, the grey of the
// colour for an 8-bit one. Alpha is dropped for colour and becomes the level for a mask.
void ConvertRow(SourceFormat format, const uint8_t* source, const Palette* palette, int width,
                int destination_bits, uint8_t* destination);

}  // namespace lumo
