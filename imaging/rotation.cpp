#include "imaging/rotation.h"

#include <cstring>
#include <utility>

#include "platform/qk_scaler_kernels.h"

namespace lumo {
namespace {

enum class Turn { kNone, kClockwise, kHalf, kCounterClockwise };

bool Turnable(const RasterImage& source) {
  if (source.pixels == nullptr || source.width <= 0 || source.height <= 0) return false;
  if (source.bits != 8 && source.bits != 24) return false;
  return source.stride >= int64_t(source.width) * (source.bits / 8);
}

bool TurnInto(const RasterImage& source, Turn turn, const RasterImage& to) {
  if (!Turnable(source) || to.pixels == nullptr || to.bits != source.bits) return false;
  const bool quarter = turn == Turn::kClockwise || turn == Turn::kCounterClockwise;
  if (to.width != (quarter ? source.height : source.width) ||
      to.height != (quarter ? source.width : source.height) ||
      to.stride < int64_t(to.width) * (to.bits / 8))
    return false;
  const int bytes = source.bits / 8;
  switch (turn) {
    case Turn::kNone:
      for (int32_t y = 0; y < source.height; ++y)
        std::memcpy(to.Row(y), source.Row(y), std::size_t(source.width) * bytes);
      break;
    case Turn::kClockwise:
    case Turn::kCounterClockwise:
      scaling::TurnQuarter(source.pixels, source.stride, source.width, source.height, bytes,
                           turn == Turn::kClockwise, to.pixels, to.stride);
      break;
    case Turn::kHalf:
      scaling::TurnHalf(source.pixels, source.stride, source.width, source.height, bytes, to.pixels,
                        to.stride);
      break;
  }
  return true;
}

bool Rotate(const RasterImage& source, Turn turn, PlainPicture& destination) {
  if (!Turnable(source)) return false;
  const bool quarter = turn == Turn::kClockwise || turn == Turn::kCounterClockwise;
  PlainPicture result = quarter ? PlainPicture::Create(source.height, source.width, source.bits)
                                : PlainPicture::Create(source.width, source.height, source.bits);
  if (!result || !TurnInto(source, turn, result.image())) return false;
  // The source may belong to the destination: it is replaced only after the last read.
  destination = std::move(result);
  return true;
}

constexpr Turn kTurnsByCode[] = {Turn::kNone, Turn::kClockwise, Turn::kHalf,
                                 Turn::kCounterClockwise};

}  // namespace

bool RotateQuarterClockwise(const RasterImage& source, PlainPicture& destination) {
  return Rotate(source, Turn::kClockwise, destination);
}

bool RotateQuarterCounterClockwise(const RasterImage& source, PlainPicture& destination) {
  return Rotate(source, Turn::kCounterClockwise, destination);
}

bool RotateHalf(const RasterImage& source, PlainPicture& destination) {
  return Rotate(source, Turn::kHalf, destination);
}

bool RotateByCode(const RasterImage& source, int code, PlainPicture& destination) {
  if (code < 0 || code > 3) return false;
  return Rotate(source, kTurnsByCode[code], destination);
}

bool RotateByCodeInto(const RasterImage& source, int code, const RasterImage& destination) {
  if (code < 0 || code > 3) return false;
  return TurnInto(source, kTurnsByCode[code], destination);
}

}  // namespace lumo
