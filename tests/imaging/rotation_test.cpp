/*
 * Checks the three raster rotations and the code-driven RotateBy against positions worked out
 * separately. Numbered builds sources with marked padding, kTurns pairs each rotation with a
 * formula for where a pixel lands, and the first test compares the bytes at both ends. Later tests
 * chain turns so that one rotation checks another, write a result into the picture it was read
 * from, and feed refused sources to see that the destination stays as it was.
 */
#include "imaging/rotation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "imaging/raster_image.h"
#include "platform/failure_injection.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using RotateFunction = Status (*)(const RasterImage&, PlainPicture&);

const uint8_t* PixelAt(const RasterImage& p, int x, int y) {
  return p.Row(y) + std::ptrdiff_t(x) * (p.bits / 8);
}

// Distinct values per position and channel; the padding bytes hold 0xA5 so that reading them as
// pixels would show.
PlainPicture Numbered(int width, int height, int bits, int extra_stride = 0) {
  const int bytes = bits / 8;
  PlainPicture p =
      PlainPicture::CreateWithStride(width, height, bits, StrideFor(width, bits) + extra_stride);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.Row(y);
    // The whole stride is filled first and the pixels are written over it; the other order would
    // wipe them. Pixel sums wrap modulo 256.
    std::memset(row, 0xA5, size_t(p.image().stride));
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bytes; ++c) row[x * bytes + c] = uint8_t(x * 7 + y * 31 + c * 101);
  }
  return p;
}

struct TurnCase {
  const char* name;
  RotateFunction rotate;
  // True when the turn swaps width and height, which decides the size the test expects.
  bool quarter;
  // Where source (x, y) of a w x h picture lands.
  std::function<std::pair<int, int>(int x, int y, int w, int h)> target;
};

const TurnCase kTurns[] = {
    {"clockwise", RotateQuarterClockwise, true,
     [](int x, int y, int, int h) {
       // The bottom row becomes the left column: in a 3 x 2 picture (0, 1) lands at (0, 0), and
       // (0, 0) lands at (1, 0).
       return std::pair{h - 1 - y, x};
     }},
    {"counter-clockwise", RotateQuarterCounterClockwise, true,
     [](int x, int y, int w, int) {
       // The right column becomes the top row: in a 3 x 2 picture (2, 0) lands at (0, 0), and (0,
       // 0) lands at (0, 2).
       return std::pair{y, w - 1 - x};
     }},
    {"half", RotateHalf, false,
     [](int x, int y, int w, int h) {
       return std::pair{w - 1 - x, h - 1 - y};
     }},
};

TEST(RotationTest, EveryPixelMovesAsTheTableSays) {
  struct Size {
    int width, height;
  } sizes[] = {{1, 1}, {1, 5}, {5, 1}, {3, 2}, {7, 5}, {33, 37}, {65, 3}};
  for (const TurnCase& turn : kTurns) {
    for (int bits : {8, 24}) {
      for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message()
                     << turn.name << " " << s.width << "x" << s.height << " " << bits << " bits");
        PlainPicture source = Numbered(s.width, s.height, bits, /*extra_stride=*/4);
        PlainPicture turned;
        ASSERT_TRUE(turn.rotate(source.image(), turned));
        const RasterImage& t = turned.image();
        const int tw = turn.quarter ? s.height : s.width;
        const int th = turn.quarter ? s.width : s.height;
        ASSERT_EQ(t.width, tw);
        ASSERT_EQ(t.height, th);
        // The source rows are 4 bytes longer than the rule asks, so a result that carried the
        // extra bytes over would fail here.
        EXPECT_EQ(t.stride, StrideFor(tw, bits));
        EXPECT_EQ(t.bits, bits);
        EXPECT_EQ(t.kind, 0);
        EXPECT_EQ(t.planes, 1);
        for (int y = 0; y < s.height; ++y) {
          for (int x = 0; x < s.width; ++x) {
            auto [tx, ty] = turn.target(x, y, s.width, s.height);
            // The areas match and no two source pixels share a target, so one pass over the source
            // also covers the whole result.
            ASSERT_EQ(std::memcmp(PixelAt(t, tx, ty), PixelAt(source.image(), x, y), bits / 8), 0)
                << "source " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(RotationTest, TurnsComposeBackToTheOriginal) {
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    PlainPicture original = Numbered(37, 11, bits, /*extra_stride=*/8);
    PlainPicture a, b, c, d;

    ASSERT_TRUE(RotateQuarterClockwise(original.image(), a));
    // The picture after two turns stays in b until it has been compared with the half turn below.
    ASSERT_TRUE(RotateQuarterClockwise(a.image(), b));
    ASSERT_TRUE(RotateQuarterClockwise(b.image(), c));
    ASSERT_TRUE(RotateQuarterClockwise(c.image(), d));
    EXPECT_TRUE(test::SamePixels(d.image(), original.image())) << "four quarter turns";

    PlainPicture half;
    ASSERT_TRUE(RotateHalf(original.image(), half));
    EXPECT_TRUE(test::SamePixels(b.image(), half.image())) << "two quarter turns";

    // Here a still holds a single clockwise turn; c is free to be overwritten because d was
    // already made from it.
    ASSERT_TRUE(RotateQuarterCounterClockwise(a.image(), c));
    EXPECT_TRUE(test::SamePixels(c.image(), original.image())) << "clockwise then back";

    ASSERT_TRUE(RotateHalf(half.image(), d));
    EXPECT_TRUE(test::SamePixels(d.image(), original.image())) << "half twice";
  }
}

TEST(RotationTest, ACodeSelectsTheTurnAndZeroCopiesAtTheRuleStride) {
  PlainPicture source = Numbered(9, 4, 24, /*extra_stride=*/12);
  PlainPicture copy;
  ASSERT_TRUE(RotateBy(source.image(), QuarterTurn::kNone, copy));
  EXPECT_EQ(copy.image().stride, StrideFor(9, 24));
  EXPECT_TRUE(test::SamePixels(copy.image(), source.image()));

  // Indexed by the turn code: 1 is clockwise, 2 half, 3 counter-clockwise. Slot 0 is null because
  // kNone has no rotation of its own, so the loop must start at 1.
  const RotateFunction by_code[] = {nullptr, RotateQuarterClockwise, RotateHalf,
                                    RotateQuarterCounterClockwise};
  for (int code = 1; code <= 3; ++code) {
    SCOPED_TRACE(code);
    PlainPicture expected, turned;
    ASSERT_TRUE(by_code[code](source.image(), expected));
    ASSERT_TRUE(RotateBy(source.image(), QuarterTurn(code), turned));
    EXPECT_TRUE(test::SamePixels(turned.image(), expected.image()));
  }
  for (int code : {4, 255}) EXPECT_FALSE(RotateBy(source.image(), QuarterTurn(code), copy)) << code;
}

TEST(RotationTest, TurningIntoTheSourcesOwnerReplacesItsPixels) {
  PlainPicture original = Numbered(6, 3, 8);
  PlainPicture picture = PlainPicture::CopyOf(original.image());
  // Source and destination are the same owner, so the old pixels must last until the turn has read
  // them. The separate copy leaves the original intact for the final comparison.
  ASSERT_TRUE(RotateQuarterClockwise(picture.image(), picture));
  EXPECT_EQ(picture.image().width, 3);
  ASSERT_TRUE(RotateQuarterCounterClockwise(picture.image(), picture));
  EXPECT_TRUE(test::SamePixels(picture.image(), original.image()));
}

TEST(RotationTest, RefusedSourcesAndFailedAllocationsKeepTheDestination) {
  PlainPicture good = Numbered(5, 3, 24);
  // These are views that share the pixels of the good picture, which must outlive them; changing a
  // field here does not alter its own description.
  RasterImage no_pixels = good.image();
  no_pixels.pixels = nullptr;
  RasterImage deep = good.image();
  deep.bits = 32;
  RasterImage sixteen = good.image();
  sixteen.bits = 16;
  RasterImage empty = good.image();
  empty.width = 0;
  RasterImage short_rows = good.image();
  short_rows.stride = 14;  // less than 5 x 3 bytes
  struct Case {
    const char* name;
    const RasterImage* source;
    bool fail_allocation;
  } cases[] = {
      {"no pixels", &no_pixels, false},   {"32 bits", &deep, false},
      {"16 bits", &sixteen, false},       {"no width", &empty, false},
      {"short rows", &short_rows, false}, {"allocation fails", &good.image(), true},
  };
  for (const Case& c : cases) {
    for (const TurnCase& turn : kTurns) {
      SCOPED_TRACE(std::string(c.name) + ", " + turn.name);
      PlainPicture destination = Numbered(2, 2, 8);
      const uint8_t* kept = destination.image().pixels;
      // Set after the destination has been built, so that the failure meets the rotation's
      // allocation, and cleared before the next round builds another.
      if (c.fail_allocation) PlainAllocationFailures().Set(0, 1);
      EXPECT_FALSE(turn.rotate(*c.source, destination));
      PlainAllocationFailures().Clear();
      // An unchanged address shows that the old buffer was kept, not replaced by one of equal
      // size.
      EXPECT_EQ(destination.image().pixels, kept);
      EXPECT_EQ(destination.image().width, 2);
    }
  }
}

}  // namespace
}  // namespace lumo
