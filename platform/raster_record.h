#pragma once
// The picture record every component and layer exchanges: an uncompressed picture whose rows run
// top-down, 24-bit pixels blue, green, red, rows padded as the stride says.

#include <cstddef>
#include <cstdint>

namespace lumo {

struct RasterImage {
  int32_t kind = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  uint16_t planes = 1;
  uint16_t bits = 0;  // 24 (blue, green, red) or 8 (grey or mask level)
  uint8_t* pixels = nullptr;

  uint8_t* Row(int32_t y) const { return pixels + std::ptrdiff_t(y) * stride; }
  std::size_t ByteSize() const { return std::size_t(stride) * std::size_t(height); }
  bool HasPixels() const { return pixels != nullptr && width > 0 && height > 0; }
  bool SameLayout(const RasterImage& o) const {
    return kind == o.kind && width == o.width && height == o.height && stride == o.stride &&
           planes == o.planes && bits == o.bits;
  }
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

}  // namespace lumo
