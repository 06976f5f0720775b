#pragma once
// The synthetic 4x6 card the template benchmarks build their files from, as level functions for
// MakeLevels: a photo-like template, a mask with two holes, a tiled watermark and a gold strip.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumo::bench {

// The mask's two holes, each under a frame of the card.
inline bool InCardHole(int x, int y) {
  return (x >= 200 && x < 1432 && y >= 240 && y < 1140) ||
         (x >= 200 && x < 1432 && y >= 1300 && y < 2200);
}

inline uint8_t CardPhoto(int x, int y, int c) {
  const double v =
      128 + 70 * std::sin(x * 0.004 + c) * std::cos(y * 0.003) + 20 * std::sin(x * 0.05 + y * 0.03);
  return uint8_t(std::clamp(int(v), 0, 255));
}

inline uint8_t CardMask(int x, int y, int) {
  return uint8_t(InCardHole(x, y) ? 0 : 255);
}

inline uint8_t CardWatermark(int x, int y, int) {
  return uint8_t(((x / 64 + y / 64) % 5) ? 210 : 110);
}

inline uint8_t CardGold(int x, int y, int) {
  return uint8_t((x > 300 && x < 1300 && y < 200) ? 240 : 5);
}

}  // namespace lumo::bench
