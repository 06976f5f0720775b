#include "imaging/rotation.h"

#include <cstring>
#include <utility>

#include "platform/qk_scaler_kernels.h"

namespace lumo {
namespace {

bool Turnable(const RasterImage& source) {
  if (source.pixels == nullptr || source.width <= 0 || source.height <= 0) return false;
  if (source.bits != 8 && source.bits != 24) return false;
  return source.stride >= int64_t(source.width) * (source.bits / 8);
}

bool TurnInto(const RasterImage& source, QuarterTurn turn, const RasterImage& to) {
  if (!Turnable(source) || to.pixels == nullptr || to.bits != source.bits) return false;
  const bool quarter = IsOddTurn(turn);
  if (to.width != (quarter ? source.height : source.width) ||
      to.height != (quarter ? source.width : source.height) ||
      to.stride < int64_t(to.width) * (to.bits / 8))
    return false;
  const int bytes = source.bits / 8;
  switch (turn) {
    case QuarterTurn::kNone:
      for (int32_t y = 0; y < source.height; ++y)
        std::memcpy(to.Row(y), source.Row(y), std::size_t(source.width) * bytes);
      break;
    case QuarterTurn::kClockwise:
    case QuarterTurn::kCounterClockwise:
      scaling::TurnQuarter(source.pixels, source.stride, source.width, source.height, bytes,
                           turn == QuarterTurn::kClockwise, to.pixels, to.stride);
      break;
    case QuarterTurn::kHalf:
      scaling::TurnHalf(source.pixels, source.stride, source.width, source.height, bytes, to.pixels,
                        to.stride);
      break;
  }
  return true;
}

bool Rotate(const RasterImage& source, QuarterTurn turn, PlainPicture& destination) {
  if (!Turnable(source)) return false;
  const bool quarter = IsOddTurn(turn);
  PlainPicture result = quarter ? PlainPicture::Create(source.height, source.width, source.bits)
                                : PlainPicture::Create(source.width, source.height, source.bits);
  if (!result || !TurnInto(source, turn, result.image())) return false;
  // The source may belong to the destination: it is replaced only after the last read.
  destination = std::move(result);
  return true;
}

}  // namespace

bool RotateQuarterClockwise(const RasterImage& source, PlainPicture& destination) {
  return Rotate(source, QuarterTurn::kClockwise, destination);
}

bool RotateQuarterCounterClockwise(const RasterImage& source, PlainPicture& destination) {
  return Rotate(source, QuarterTurn::kCounterClockwise, destination);
}

bool RotateHalf(const RasterImage& source, PlainPicture& destination) {
  return Rotate(source, QuarterTurn::kHalf, destination);
}

bool RotateBy(const RasterImage& source, QuarterTurn turn, PlainPicture& destination) {
  if (uint8_t(turn) > uint8_t(QuarterTurn::kCounterClockwise)) return false;
  return Rotate(source, turn, destination);
}

bool RotateInto(const RasterImage& source, QuarterTurn turn, const RasterImage& destination) {
  if (uint8_t(turn) > uint8_t(QuarterTurn::kCounterClockwise)) return false;
  return TurnInto(source, turn, destination);
}

}  // namespace lumo
