/*
 * Computes, without touching pixels, how a photo and a frame of different proportions are matched.
 * PlacePhoto narrows the source for cover and the target for contain, in whole pixels;
 * NeededPhotoSize gives the matching scale in fractions.
 */
#include "compose/photo_fit.h"

#include <algorithm>

namespace lumo {
namespace {

// a x b / c to the nearest whole number, at least 1, in 64 bits.
int32_t ScaledSide(int64_t a, int64_t b, int64_t c) {
  // Adding half the divisor before dividing rounds to nearest, with both terms doubled to stay
  // whole: 3 x 5 / 2 is (30 + 2) / 4 = 8.
  return int32_t(std::max<int64_t>(1, (2 * a * b + c) / (2 * c)));
}

}  // namespace

std::optional<PhotoFit> PhotoFitFromName(std::string_view name) {
  if (name == "cover") return PhotoFit::kCover;
  if (name == "contain") return PhotoFit::kContain;
  if (name == "stretch") return PhotoFit::kStretch;
  return std::nullopt;
}

const char* PhotoFitName(PhotoFit fit) {
  switch (fit) {
    case PhotoFit::kContain:
      return "contain";
    case PhotoFit::kStretch:
      return "stretch";
    case PhotoFit::kCover:
      // Leaves the switch for the return below, which also serves a value outside the enum.
      break;
  }
  return "cover";
}

PhotoPlacement PlacePhoto(int32_t width, int32_t height, const Rect& frame, PhotoFit fit) {
  const int64_t fw = int64_t(frame.right) - frame.left, fh = int64_t(frame.bottom) - frame.top;
  PhotoPlacement p{Rect{0, 0, width, height}, frame};
  if (fw <= 0 || fh <= 0 || width <= 0 || height <= 0 || fit == PhotoFit::kStretch) return p;
  // Cross products tell which is wider without rounding.
  const bool photo_wider = int64_t(width) * fh > int64_t(height) * fw;
  if (fit == PhotoFit::kCover) {
    if (photo_wider) {
      // A 3000 x 2000 photo covering a 400 x 400 frame keeps 2000 columns, 500 to 2500.
      const int32_t w = std::min(width, ScaledSide(height, fw, fh));
      p.source.left = (width - w) / 2;
      p.source.right = p.source.left + w;
    } else {
      const int32_t h = std::min(height, ScaledSide(width, fh, fw));
      p.source.top = (height - h) / 2;
      p.source.bottom = p.source.top + h;
    }
    return p;
  }
  if (photo_wider) {
    // The same photo contained in that frame becomes 267 rows high and starts 66 rows below the
    // frame's top.
    const int32_t h = int32_t(std::min<int64_t>(fh, ScaledSide(height, fw, width)));
    p.target.top = frame.top + int32_t((fh - h) / 2);
    p.target.bottom = p.target.top + h;
  } else {
    const int32_t w = int32_t(std::min<int64_t>(fw, ScaledSide(width, fh, height)));
    p.target.left = frame.left + int32_t((fw - w) / 2);
    p.target.right = p.target.left + w;
  }
  return p;
}

NeededSize NeededPhotoSize(int32_t width, int32_t height, const Rect& frame, PhotoFit fit) {
  const double fw = double(frame.right) - frame.left, fh = double(frame.bottom) - frame.top;
  if (width <= 0 || height <= 0 || fw <= 0 || fh <= 0) return {};
  if (fit == PhotoFit::kStretch) return {fw, fh};
  const double sx = fw / width, sy = fh / height;
  // The larger scale fills both sides, the smaller fits both: 3000 x 2000 on 400 x 400 needs 600 x
  // 400 for cover.
  const double s = fit == PhotoFit::kCover ? std::max(sx, sy) : std::min(sx, sy);
  return {width * s, height * s};
}

}  // namespace lumo
