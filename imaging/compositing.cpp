#include "imaging/compositing.h"

#include <algorithm>
#include <cstring>

namespace lumo {
namespace {

constexpr double kInverse255 = 1.0 / 255;

inline uint8_t Blend(double a, uint8_t t, uint8_t p) {
  return uint8_t((1 - a) * t + a * p);
}

// The visible part of a w x h rectangle laid at (left, top) on a tw x th target.
struct Span {
  int64_t x0, x1, y0, y1;  // target coordinates, end exclusive
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Span Visible(const Rect& rect, int32_t tw, int32_t th) {
  return {std::max<int64_t>(rect.left, 0), std::min<int64_t>(rect.right, tw),
          std::max<int64_t>(rect.top, 0), std::min<int64_t>(rect.bottom, th)};
}

bool Fits(const RasterImage* part, int64_t w, int64_t h) {
  return part == nullptr || (part->pixels != nullptr && part->width == w && part->height == h);
}

void PictureRow(const uint8_t* p, int pbits, uint8_t* t, int tbits, int64_t n) {
  if (pbits == tbits) {
    std::memcpy(t, p, size_t(n) * size_t(tbits / 8));
  } else {  // 8-bit picture on a 24-bit target
    for (int64_t x = 0; x < n; ++x, t += 3) t[0] = t[1] = t[2] = p[x];
  }
}

void MaskRow(const uint8_t* m, uint8_t* t, int tbits, int64_t n) {
  if (tbits == 8) {
    std::memcpy(t, m, size_t(n));
  } else {
    for (int64_t x = 0; x < n; ++x, t += 3) t[0] = t[1] = t[2] = m[x];
  }
}

void BlendRow(const uint8_t* p, int pbits, const uint8_t* m, uint8_t* t, int tbits, int64_t n) {
  int tc = tbits / 8;
  int pc = pbits / 8;
  for (int64_t x = 0; x < n; ++x, t += tc, p += pc) {
    uint8_t level = m[x];
    if (level == 0) continue;
    double a = level * kInverse255;
    for (int c = 0; c < tc; ++c) t[c] = Blend(a, t[c], p[pc == 1 ? 0 : c]);
  }
}

}  // namespace

uint8_t BlendLevel(uint8_t target, uint8_t picture, uint8_t mask) {
  return Blend(mask * kInverse255, target, picture);
}

bool LayOver(const RasterImage* picture, const RasterImage* mask, const Rect& rect,
             const RasterImage& target) {
  if (picture == nullptr && mask == nullptr) return false;
  if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) return false;
  int tbits = target.bits;
  if (tbits != 8 && tbits != 24) return false;
  if (picture != nullptr && picture->bits != 8 && !(picture->bits == 24 && tbits == 24))
    return false;
  if (mask != nullptr && mask->bits != 8) return false;
  int64_t w = Width64(rect);
  int64_t h = Height64(rect);
  if (w <= 0 || h <= 0 || !Fits(picture, w, h) || !Fits(mask, w, h)) return false;

  Span span = Visible(rect, target.width, target.height);
  if (span.empty()) return true;
  int64_t n = span.x1 - span.x0;
  int64_t sx = span.x0 - rect.left;
  int tc = tbits / 8;
  for (int64_t y = span.y0; y < span.y1; ++y) {
    int64_t sy = y - rect.top;
    uint8_t* t = target.Row(int32_t(y)) + span.x0 * tc;
    const uint8_t* p = picture ? picture->Row(int32_t(sy)) + sx * (picture->bits / 8) : nullptr;
    const uint8_t* m = mask ? mask->Row(int32_t(sy)) + sx : nullptr;
    if (p != nullptr && m != nullptr) {
      BlendRow(p, picture->bits, m, t, tbits, n);
    } else if (p != nullptr) {
      PictureRow(p, picture->bits, t, tbits, n);
    } else {
      MaskRow(m, t, tbits, n);
    }
  }
  return true;
}

}  // namespace lumo
