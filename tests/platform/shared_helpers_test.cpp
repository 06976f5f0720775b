/*
 * Checks the ASCII folding, rectangle and clamping helpers at the limits of their input, where a
 * plain version would fold too much, overflow or read too far.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ascii.h"
#include "platform/clamp.h"
#include "platform/raster_record.h"

namespace lumo {
namespace {

TEST(AsciiTest, FoldsOnlyLettersAToZ) {
  // UTF-8 bytes of "É" and "é" stay apart whatever the locale says.
  EXPECT_EQ(AsciiLowerCopy("W4A.\xC3\x89"), "w4a.\xC3\x89");
  EXPECT_FALSE(AsciiEqualIgnoringCase("\xC3\x89", "\xC3\xA9"));
  EXPECT_TRUE(AsciiEqualIgnoringCase("Printer Settings", "pRINTER sETTINGS"));
  EXPECT_FALSE(AsciiEqualIgnoringCase("[", "{"));  // '[' + 32 is '{'
  EXPECT_TRUE(AsciiStartsWithIgnoringCase("VEXA KX-R900 v2", "vexa kx-r900"));
  // A prefix longer than the text must give false.
  EXPECT_FALSE(AsciiStartsWithIgnoringCase("VEXA", "vexa kx"));
  EXPECT_TRUE(AsciiEndsWithIgnoringCase("photo.JPEG", ".jpeg"));
  EXPECT_FALSE(AsciiEndsWithIgnoringCase("jpg", ".jpg"));
}

TEST(RectTest, IntersectAndAreaAtTheEdgesOfTheRange) {
  const Rect whole{0, 0, INT32_MAX, INT32_MAX};
  // The product is just under 2^62, so it needs 64-bit arithmetic.
  EXPECT_EQ(Area(whole), int64_t(INT32_MAX) * int64_t(INT32_MAX));
  EXPECT_EQ(Intersect(whole, Rect{1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  // Apart, touching, or turned inside out: nothing shared, no area.
  for (const Rect& r : {Intersect(Rect{0, 0, 10, 10}, Rect{20, 20, 30, 30}),
                        Intersect(Rect{0, 0, 10, 10}, Rect{10, 0, 20, 10}), Rect{5, 5, 1, 9}}) {
    // Rect{5, 5, 1, 9} is -4 wide and 4 high; a bare product would give -16, so Area must not
    // simply multiply.
    EXPECT_TRUE(IsEmpty(r));
    EXPECT_EQ(Area(r), 0);
  }
}

TEST(ClampTest, SaturatesAtBothEnds) {
  // Widening comes before the addition, since INT32_MAX + 1 overflows in int.
  EXPECT_EQ(ClampToInt32(int64_t(INT32_MAX) + 1), INT32_MAX);
  EXPECT_EQ(ClampToInt32(int64_t(INT32_MIN) - 1), INT32_MIN);
  EXPECT_EQ(ClampToInt32(-7), -7);
}

}  // namespace
}  // namespace lumo
