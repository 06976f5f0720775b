#pragma once
// Saturation into the 32-bit coordinates pictures and rectangles use, so a sum of two
// coordinates cannot wrap.

#include <cstdint>
#include <limits>

namespace lumo {

constexpr int32_t ClampToInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

}  // namespace lumo
