#pragma once
// The fixed arithmetic of layer geometry: truncation toward zero from double, and the quarter
// turn of a rectangle about its centre.

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/clamp.h"
#include "platform/raster_record.h"

namespace lumo {

// Truncates toward zero; values outside the 32-bit range saturate and NaN gives 0, so a wild zoom
// cannot make the conversion undefined.
inline int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

// Width and height exchanged about the centre; the halves truncate toward zero.
inline Rect TurnAboutCentre(const Rect& r) {
  int64_t w = int64_t(r.right) - r.left;
  int64_t h = int64_t(r.bottom) - r.top;
  int64_t left = r.left + (w - h) / 2;
  int64_t top = r.top + (h - w) / 2;
  return Rect{ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + h), ClampToInt32(top + w)};
}

// A document window's view in a client area of this size: centred along each axis where the client
// is larger (integer halves); where it is not, the origin stays, as there is no scrolling.
inline void CentreView(Rect& origin, int32_t client_width, int32_t client_height) {
  const int32_t vw = origin.Width(), vh = origin.Height();
  if (vw < client_width) {
    origin.left = (client_width - vw) / 2;
    origin.right = origin.left + vw;
  }
  if (vh < client_height) {
    origin.top = (client_height - vh) / 2;
    origin.bottom = origin.top + vh;
  }
}

}  // namespace lumo
