/*
 * Turns 8- and 24-bit pictures by quarter steps, either into a new plain picture or into a place
 * the caller supplies. Both routes end in TurnInto, which checks the two records against each
 * other and hands the pixel work to the scaling kernels, or copies rows when there is no turn. The
 * allocating route builds its result apart and moves it into the destination last. Turn codes that
 * come from callers are range-checked before they reach either route.
 */
#include "imaging/rotation.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/qk_scaler_kernels.h"

namespace lumo {
namespace {

Status Turnable(const RasterImage& source) {
  if (source.pixels == nullptr || source.width <= 0 || source.height <= 0)
    return Status::Fail("the picture to turn has no pixels");
  if (source.bits != 8 && source.bits != 24)
    return Status::Fail("a picture of " + std::to_string(source.bits) +
                        " bits per pixel cannot be turned; 8 and 24 can");
  // The product is 64-bit, so a huge width cannot wrap and slip past the comparison. Padding
  // beyond the pixels is allowed.
  if (source.stride < int64_t(source.width) * (source.bits / 8))
    return Status::Fail("the picture to turn has rows shorter than its width");
  return Status::Ok();
}

Status TurnInto(const RasterImage& source, QuarterTurn turn, const RasterImage& to) {
  if (Status turnable = Turnable(source); !turnable) return turnable;
  const bool quarter = IsOddTurn(turn);
  // A quarter turn swaps the sides: a 40 x 30 source needs a 30 x 40 place. The place's stride may
  // be longer than its pixels but not shorter, or rows would run into each other.
  if (to.pixels == nullptr || to.bits != source.bits ||
      to.width != (quarter ? source.height : source.width) ||
      to.height != (quarter ? source.width : source.height) ||
      to.stride < int64_t(to.width) * (to.bits / 8))
    return Status::Fail("the turned picture's place has not the turned size and depth");
  const int bytes = source.bits / 8;
  switch (turn) {
    case QuarterTurn::kNone:
      // Rows are copied singly because the two strides may differ, and padding in the destination
      // is left alone. memcpy also requires that source and destination rows do not overlap.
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
  return Status::Ok();
}

Status Rotate(const RasterImage& source, QuarterTurn turn, PlainPicture& destination) {
  // Create returns an empty picture for bad sizes as well as for lack of memory, so the source is
  // checked first to keep bad input from being reported as out of memory.
  if (Status turnable = Turnable(source); !turnable) return turnable;
  const bool quarter = IsOddTurn(turn);
  PlainPicture result = quarter ? PlainPicture::Create(source.height, source.width, source.bits)
                                : PlainPicture::Create(source.width, source.height, source.bits);
  if (!result) return OutOfMemory("the turned picture");
  if (Status turned = TurnInto(source, turn, result.image()); !turned) return turned;
  // The source may belong to the destination: it is replaced only after the last read.
  destination = std::move(result);
  return Status::Ok();
}

Failure NoSuchTurn(QuarterTurn turn) {
  return Status::Fail("no quarter turn has the code " + std::to_string(int(turn)));
}

}  // namespace

Status RotateQuarterClockwise(const RasterImage& source, PlainPicture& destination) {
  return Rotate(source, QuarterTurn::kClockwise, destination);
}

Status RotateQuarterCounterClockwise(const RasterImage& source, PlainPicture& destination) {
  return Rotate(source, QuarterTurn::kCounterClockwise, destination);
}

Status RotateHalf(const RasterImage& source, PlainPicture& destination) {
  return Rotate(source, QuarterTurn::kHalf, destination);
}

Status RotateBy(const RasterImage& source, QuarterTurn turn, PlainPicture& destination) {
  // The switch in TurnInto has no default, so a code such as 4 would pass through it, write
  // nothing and still return Ok. This test must come before the call.
  if (uint8_t(turn) > uint8_t(QuarterTurn::kCounterClockwise)) return NoSuchTurn(turn);
  return Rotate(source, turn, destination);
}

Status RotateInto(const RasterImage& source, QuarterTurn turn, const RasterImage& destination) {
  // The caller's place is used directly, with no intermediate picture, so it must not share memory
  // with the source.
  if (uint8_t(turn) > uint8_t(QuarterTurn::kCounterClockwise)) return NoSuchTurn(turn);
  return TurnInto(source, turn, destination);
}

}  // namespace lumo
