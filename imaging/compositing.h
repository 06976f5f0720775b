#pragma once
// Pure pixel work of the layer pairs: the level rules of the watermark and gold layers and the
// laying of a picture, a mask or both over a target picture.

#include <cstdint>
#include <vector>

#include "platform/raster_record.h"
#include "platform/result.h"

namespace lumo {

// Sides without 32-bit overflow, for rectangles that come from outside.
inline int64_t Width64(const Rect& r) {
  return int64_t(r.right) - r.left;
}
inline int64_t Height64(const Rect& r) {
  return int64_t(r.bottom) - r.top;
}

inline constexpr uint8_t kWatermarkDark = 110;
inline constexpr uint8_t kWatermarkLight = 210;
inline constexpr uint8_t kWatermarkOpacity = 32;

inline uint8_t WatermarkLevel(uint8_t level) {
  return level < 161 ? kWatermarkDark : kWatermarkLight;
}

struct GoldPixel {
  uint8_t picture;
  uint8_t mask;
};
inline GoldPixel GoldOf(uint8_t level) {
  return level < 129 ? GoldPixel{1, 255} : GoldPixel{255, 0};
}

// The instruction sets the blend loops are built for. The best one the processor has is used
// unless another is chosen; tests and benchmarks go through each.
enum class PixelPath : uint8_t { kPlain, kSsse3, kAvx2, kAvx512 };
const char* PixelPathName(PixelPath path);
std::vector<PixelPath> AvailablePixelPaths();  // this processor's, plainest first
// False, changing nothing, for a path the processor lacks. Not for use while another thread blends.
bool UsePixelPath(PixelPath path);
PixelPath CurrentPixelPath();

// t = trunc((1 - a) t + a p) with a = m x (1/255) in double precision.
uint8_t BlendLevel(uint8_t target, uint8_t picture, uint8_t mask);

// Lays `picture` (8 or 24 bits), `mask` (8 bits) or both over `target` (24 bits, or 8 bits for an
// 8-bit picture or a mask alone) at `rect`, which must measure exactly the parts' size. Parts of
// the rectangle outside the target are skipped; a rectangle wholly outside draws nothing and
// succeeds. Fails, with the target unchanged, when no part is given or the sizes or depths do
// not fit.
Status LayOver(const RasterImage* picture, const RasterImage* mask, const Rect& rect,
               const RasterImage& target);

}  // namespace lumo
