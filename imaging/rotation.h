#pragma once
// Quarter and half turns of 8- and 24-bit pictures into newly allocated plain pictures. Each
// fills `destination` only on success; on failure it keeps what it held, so a caller can turn
// a picture into the object that owns the source.

#include <cstdint>

#include "imaging/raster_image.h"

namespace lumo {

// Source (x, y) goes to (H - 1 - y, x); the result is H x W.
bool RotateQuarterClockwise(const RasterImage& source, PlainPicture& destination);
// Source (x, y) goes to (y, W - 1 - x); the result is H x W.
bool RotateQuarterCounterClockwise(const RasterImage& source, PlainPicture& destination);
// Source (x, y) goes to (W - 1 - x, H - 1 - y).
bool RotateHalf(const RasterImage& source, PlainPicture& destination);
// By a layer's rotation code: 0 a plain copy, 1 clockwise, 2 half, 3 counter-clockwise.
bool RotateByCode(const RasterImage& source, int code, PlainPicture& destination);
// The same turn into a caller's picture of the turned size and the source's depth (a block of a
// layout of its own, such as the output cache); false, nothing written, for any other.
bool RotateByCodeInto(const RasterImage& source, int code, const RasterImage& destination);

}  // namespace lumo
