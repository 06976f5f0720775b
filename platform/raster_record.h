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

inline bool IsEmpty(const Rect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// The part two rectangles share; empty where they do not meet.
inline Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// In 64 bits, as a page-sized area overflows 32; an empty rectangle has none.
inline int64_t Area(const Rect& r) {
  return IsEmpty(r) ? 0 : (int64_t(r.right) - r.left) * (int64_t(r.bottom) - r.top);
}

}  // namespace lumo
