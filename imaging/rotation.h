#pragma once
// Quarter and half turns of 8- and 24-bit pictures into newly allocated plain pictures. Each
// fills `destination` only on success; on failure it keeps what it held, so a caller can turn
// a picture into the object that owns the source.

#include <cstdint>

#include "imaging/raster_image.h"
#include "platform/result.h"

namespace lumo {

// A turn in clockwise quarters; the values are the layers' rotation codes.
enum class QuarterTurn : uint8_t { kNone = 0, kClockwise = 1, kHalf = 2, kCounterClockwise = 3 };

constexpr bool IsOddTurn(QuarterTurn turn) {
  return turn == QuarterTurn::kClockwise || turn == QuarterTurn::kCounterClockwise;
}

// Source (x, y) goes to (H - 1 - y, x); the result is H x W.
Status RotateQuarterClockwise(const RasterImage& source, PlainPicture& destination);
// Source (x, y) goes to (y, W - 1 - x); the result is H x W.
Status RotateQuarterCounterClockwise(const RasterImage& source, PlainPicture& destination);
// Source (x, y) goes to (W - 1 - x, H - 1 - y).
Status RotateHalf(const RasterImage& source, PlainPicture& destination);
// Any turn; kNone gives a plain copy. A value outside the four (a layer's code out of range) fails.
Status RotateBy(const RasterImage& source, QuarterTurn turn, PlainPicture& destination);
// The same turn into a caller's picture of the turned size and the source's depth (a block of a
// layout of its own, such as the output cache); for any other a failure, nothing written.
Status RotateInto(const RasterImage& source, QuarterTurn turn, const RasterImage& destination);

}  // namespace lumo
