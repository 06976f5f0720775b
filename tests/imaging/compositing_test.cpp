/*
 * Tests LayOver, which puts a picture, a mask or a picture through a mask onto a target, and the
 * level rules beside it. BlendLevel is first checked against plain arithmetic and then serves as
 * the reference: the drawing tests fill pictures from formulas and compare the target's bytes with
 * its answers. Tests that try each pixel path change a setting that outlasts the call, so they
 * note the current path first and put it back at the end. Refused calls must leave the target as
 * it was.
 */
#include "imaging/compositing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imaging/raster_image.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::MakePicture;
using ::testing::HasSubstr;

// The mask is the picture's share out of 255: target 100, picture 200, mask 64 is (100 * 191 + 200
// * 64) / 255 = 125.1, so 125.
TEST(BlendTest, WeightsThePictureByTheMaskLevel) {
  struct Case {
    uint8_t target, picture, mask, result;
  } cases[] = {
      {0, 255, 128, 128}, {0, 255, 1, 1},      {0, 255, 0, 0},     {200, 10, 255, 10},
      {200, 10, 0, 200},  {100, 200, 64, 125}, {255, 0, 128, 127}, {0, 255, 33, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.target) << " " << int(c.picture) << " " << int(c.mask));
    EXPECT_EQ(BlendLevel(c.target, c.picture, c.mask), c.result);
  }
}

// The double rule truncates and 1 / 255 isn't exact in binary, so a whole answer may come out one
// low; hence the margin. ASSERT ends the sweep of 256 * 256 * 256 triples at the first failure
// instead of printing each one.
TEST(BlendTest, StaysWithinOneOfTheDoublePrecisionRule) {
  for (int m = 0; m < 256; ++m) {
    double a = m * (1.0 / 255);
    for (int t = 0; t < 256; ++t) {
      for (int p = 0; p < 256; ++p) {
        int rule = int((1 - a) * t + a * p);
        int ours = BlendLevel(uint8_t(t), uint8_t(p), uint8_t(m));
        ASSERT_LE(std::abs(ours - rule), 1) << t << " " << p << " " << m;
      }
    }
  }
}

// The margin of one above would let masks 255 and 0 be off by a level, so these two ends are
// checked exactly.
TEST(BlendTest, FullMaskWritesThePictureAndEmptyMaskKeepsTheTarget) {
  for (int t = 0; t < 256; ++t) {
    for (int p = 0; p < 256; ++p) {
      ASSERT_EQ(BlendLevel(uint8_t(t), uint8_t(p), 255), p) << t;
      ASSERT_EQ(BlendLevel(uint8_t(t), uint8_t(p), 0), t) << p;
    }
  }
}

// Cases sit on both sides of each switch. The watermark goes from 110 to 210 between 160 and 161;
// gold goes from picture 1 with mask 255 to picture 255 with mask 0 between 128 and 129.
TEST(LevelRulesTest, WatermarkAndGoldThresholds) {
  struct Case {
    uint8_t level, watermark, gold_picture, gold_mask;
  } cases[] = {
      {0, 110, 1, 255},   {128, 110, 1, 255}, {129, 110, 255, 0}, {160, 110, 255, 0},
      {161, 210, 255, 0}, {255, 210, 255, 0}, {110, 110, 1, 255}, {210, 210, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.level));
    EXPECT_EQ(WatermarkLevel(c.level), c.watermark);
    EXPECT_EQ(GoldOf(c.level).picture, c.gold_picture);
    EXPECT_EQ(GoldOf(c.level).mask, c.gold_mask);
  }
}

// In a 4 x 3 picture each pixel and channel gets its own level, from 10 to 66, so a shift or a
// swapped channel is seen and none equals the target's 77. Wider pictures wrap at 256.
uint8_t PictureValue(int x, int y, int c) {
  return uint8_t(10 + x * 16 + y * 3 + c);
}
// The third parameter only fits MakePicture's callback. Over 4 x 3 pixels the levels run from 0 to
// 219 and miss 77.
uint8_t MaskValue(int x, int y, int) {
  return uint8_t((x * 37 + y * 91) % 256);
}

// A 6 x 5 target whose untouched bytes keep a sentinel.
PlainPicture Target(int bits) {
  return MakePicture(6, 5, bits, [](int, int, int) { return 77; });
}

// Rectangles are left, top, right, bottom, with the last two exclusive; draws says whether any
// part falls on the 6 x 5 target.
struct ClipCase {
  const char* name;
  Rect rect;  // always 4 x 3
  bool draws;
};

class LayOverClipTest : public testing::TestWithParam<ClipCase> {};

// Every target pixel is either the source pixel under it or untouched.
TEST_P(LayOverClipTest, DrawsOnlyTheVisiblePart) {
  const ClipCase& c = GetParam();
  PlainPicture picture = MakePicture(4, 3, 24, PictureValue);
  PlainPicture grey = MakePicture(4, 3, 8, PictureValue);
  PlainPicture mask = MakePicture(4, 3, 8, MaskValue);
  // Without a picture, the mask's own levels are written. A colour picture on a grey target is
  // left out because LayOver refuses it.
  struct Mode {
    const RasterImage* picture;
    const RasterImage* mask;
    int target_bits;
  } modes[] = {
      {picture.get(), nullptr, 24},    {nullptr, mask.get(), 24},    {nullptr, mask.get(), 8},
      {picture.get(), mask.get(), 24}, {grey.get(), mask.get(), 24}, {grey.get(), mask.get(), 8},
  };
  for (const Mode& mode : modes) {
    const int picture_bits = mode.picture ? mode.picture->bits : 0;
    SCOPED_TRACE(testing::Message() << "picture " << picture_bits << " mask "
                                    << (mode.mask != nullptr) << " target " << mode.target_bits);
    PlainPicture target = Target(mode.target_bits);
    // A rectangle wholly off the target is still a success; it just draws nothing.
    ASSERT_TRUE(LayOver(mode.picture, mode.mask, c.rect, target.image()));
    int channels = mode.target_bits / 8;
    int drawn = 0;
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        // The source position under this target pixel: with the rectangle at -2, -1, target 0, 0
        // takes source 2, 1. In the far-away case the differences reach 2000000005, which still
        // fits a 32-bit int.
        int sx = x - c.rect.left, sy = y - c.rect.top;
        bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
        for (int ch = 0; ch < channels; ++ch) {
          uint8_t expected = 77;
          if (inside) {
            uint8_t m = MaskValue(sx, sy, 0);
            // An 8-bit picture has one level a pixel, which goes to each of the target's channels.
            uint8_t p = PictureValue(sx, sy, picture_bits == 8 ? 0 : ch);
            expected = mode.picture && mode.mask ? BlendLevel(77, p, m) : mode.picture ? p : m;
          }
          ASSERT_EQ(target.Row(y)[x * channels + ch], expected) << x << "," << y;
        }
        drawn += inside;
      }
    }
    EXPECT_EQ(drawn > 0, c.draws);
  }
}

// The touching cases pin the exclusive edges: a rectangle from -4 to 0 ends just before column 0,
// and 6 is the first column past the target.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, LayOverClipTest,
    testing::Values(
        ClipCase{"Inside", {1, 1, 5, 4}, true}, ClipCase{"OffLeftAndTop", {-2, -1, 2, 2}, true},
        ClipCase{"OffRightAndBottom", {4, 3, 8, 6}, true},
        ClipCase{"TouchingTheLeftEdge", {-4, 0, 0, 3}, false},
        ClipCase{"WhollyBelow", {0, 5, 4, 8}, false}, ClipCase{"WhollyRight", {6, 0, 10, 3}, false},
        ClipCase{"FarAway", {-2000000000, -2000000000, -1999999996, -1999999997}, false}),
    [](const testing::TestParamInfo<ClipCase>& param_info) { return param_info.param.name; });

TEST(LayOverTest, EightBitPictureIsExpandedIntoAColourTarget) {
  PlainPicture picture = MakePicture(2, 1, 8, [](int x, int, int) { return uint8_t(40 + x); });
  PlainPicture target = MakePicture(2, 1, 24, [](int, int, int) { return 0; });
  ASSERT_TRUE(LayOver(picture.get(), nullptr, {0, 0, 2, 1}, target.image()));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(target.Row(0)[i], 40 + i / 3);
}

// The row blend takes chunks by what their mask holds (clear, opaque, one level, mixed) and spreads
// values with vector shuffles; whatever the path, each byte must be the per-pixel rule's.
void ExpectRowPathsMatchThePerPixelRule() {
  struct Pattern {
    const char* name;
    uint8_t (*level)(int x, int y, int c);
  } patterns[] = {
      {"clear", [](int, int, int) { return uint8_t(0); }},
      {"opaque", [](int, int, int) { return uint8_t(255); }},
      {"uniform", [](int, int, int) { return uint8_t(32); }},
      {"mixed", MaskValue},
      // Runs that change level inside a chunk and at chunk edges (64 pixels).
      {"stripes",
       [](int x, int, int) {
         // Pixels 0 to 62 are opaque and 63 is 0, so the first chunk misses being opaque by its
         // last pixel alone; 64 and 65 are 200, and opaque pixels start again at 70.
         return uint8_t(x % 70 < 63 ? 255 : x % 3 == 0 ? 0 : 200);
       }},
      {"first byte only", [](int x, int, int) { return uint8_t(x % 64 == 0 ? 9 : 0); }},
      // Chunks of one kind are taken together: one level, then another, must not join.
      {"level by chunk", [](int x, int, int) { return uint8_t(x < 128   ? 32
                                                              : x < 192 ? 33
                                                                        : 32); }},
  };
  // Up to beyond the longest run taken at once (1024 pixels).
  const int widths[] = {1, 15, 16, 17, 63, 64, 65, 130, 1100};
  const int depths[][2] = {{24, 24}, {8, 24}, {8, 8}};  // picture, target
  auto target_level = [](int x, int y, int c) { return uint8_t(x * 7 + y * 13 + c * 29); };
  auto picture_level = [](int x, int y, int c) { return uint8_t(200 - x * 5 + y * 11 + c * 3); };
  for (const Pattern& pattern : patterns) {
    for (int width : widths) {
      for (const auto& depth : depths) {
        SCOPED_TRACE(testing::Message() << pattern.name << ", width " << width << ", " << depth[0]
                                        << " on " << depth[1]);
        PlainPicture picture = MakePicture(width, 2, depth[0], picture_level);
        PlainPicture mask = MakePicture(width, 2, 8, pattern.level);
        PlainPicture target = MakePicture(width, 2, depth[1], target_level);
        ASSERT_TRUE(LayOver(picture.get(), mask.get(), {0, 0, width, 2}, target.image()));
        const int tc = depth[1] / 8;
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < width; ++x)
            for (int c = 0; c < tc; ++c) {
              const uint8_t p = picture_level(x, y, depth[0] == 24 ? c : 0);
              // Worked out from the formulas, since LayOver has already overwritten the target's
              // starting levels.
              const uint8_t expected = BlendLevel(target_level(x, y, c), p, pattern.level(x, y, 0));
              ASSERT_EQ(target.Row(y)[x * tc + c], expected) << x << "," << y << "," << c;
            }
      }
    }
  }
}

TEST(LayOverTest, RowPathsMatchThePerPixelRule) {
  // Kept so that later tests run on the path that was in use before this one.
  const PixelPath chosen = CurrentPixelPath();
  for (PixelPath path : AvailablePixelPaths()) {
    SCOPED_TRACE(PixelPathName(path));
    ASSERT_TRUE(UsePixelPath(path));
    // A failing ASSERT in there leaves only that function, so the other paths are still tried and
    // the old path is still restored.
    ExpectRowPathsMatchThePerPixelRule();
  }
  UsePixelPath(chosen);
}

// Every target and picture level under every mask level, mixed and uniform, with each instruction
// set: the vector division must agree with the per-pixel rule everywhere.
TEST(LayOverTest, EveryLevelTripleMatchesThePerPixelRuleOnEveryPath) {
  const PixelPath chosen = CurrentPixelPath();
  // The column is the picture level and the row the target level, so one 256 x 256 call covers
  // each pair for a given mask.
  PlainPicture picture = MakePicture(256, 256, 8, [](int x, int, int) { return uint8_t(x); });
  for (PixelPath path : AvailablePixelPaths()) {
    SCOPED_TRACE(PixelPathName(path));
    ASSERT_TRUE(UsePixelPath(path));
    for (bool uniform : {true, false}) {
      // Uniform masks try each level from 1 to 254; mixed ones start from 1, 51, 101, 151, 201 and
      // 251, as they vary along the row anyway.
      for (int level = 1; level < 255; level += uniform ? 1 : 50) {
        // A mixed mask varies along the row, so its chunks take the mixed path.
        auto mask_level = [&](int x, int y) {
          // The mixed formula stays within 1 to 254, so no pixel is clear or opaque: a sum of 253
          // gives 254 and a sum of 254 gives 1.
          return uint8_t(uniform ? level : (level + x * 7 + y) % 254 + 1);
        };
        PlainPicture mask =
            MakePicture(256, 256, 8, [&](int x, int y, int) { return mask_level(x, y); });
        PlainPicture target = MakePicture(256, 256, 8, [](int, int y, int) { return uint8_t(y); });
        ASSERT_TRUE(LayOver(picture.get(), mask.get(), {0, 0, 256, 256}, target.image()));
        for (int y = 0; y < 256; ++y)
          for (int x = 0; x < 256; ++x)
            ASSERT_EQ(target.Row(y)[x], BlendLevel(uint8_t(y), uint8_t(x), mask_level(x, y)))
                << "mask " << int(mask_level(x, y)) << " target " << y << " picture " << x;
      }
    }
  }
  UsePixelPath(chosen);
}

// Clear runs of the mask are skipped 64 pixels at a time: a single level at either end of a run
// must still be blended.
TEST(LayOverTest, ALoneMaskLevelAtARunsEdgeIsBlended) {
  // Two chunks of 64 and a tail of 2, so the positions tried below are the first and last pixel of
  // each.
  constexpr int kWidth = 130;
  for (int picture_bits : {24, 8}) {
    for (int target_bits : {24, 8}) {
      if (picture_bits > target_bits) continue;
      for (int at : {0, 63, 64, 127, 128, 129}) {
        SCOPED_TRACE(testing::Message() << "picture " << picture_bits << " target " << target_bits
                                        << " level at " << at);
        PlainPicture picture = MakePicture(kWidth, 1, picture_bits, PictureValue);
        PlainPicture mask =
            MakePicture(kWidth, 1, 8, [&](int x, int, int) { return x == at ? 200 : 0; });
        PlainPicture target = MakePicture(kWidth, 1, target_bits, [](int, int, int) { return 77; });
        ASSERT_TRUE(LayOver(picture.get(), mask.get(), {0, 0, kWidth, 1}, target.image()));
        const int channels = target_bits / 8;
        for (int x = 0; x < kWidth; ++x) {
          for (int c = 0; c < channels; ++c) {
            const uint8_t p = picture.Row(0)[x * (picture_bits / 8) + (picture_bits == 8 ? 0 : c)];
            // At position 0 the first channel has picture level 10, so (77 * 55 + 10 * 200) / 255
            // = 24.45 gives 24, well away from an untouched 77.
            const uint8_t expected = x == at ? BlendLevel(77, p, 200) : 77;
            ASSERT_EQ(target.Row(0)[x * channels + c], expected) << x << " channel " << c;
          }
        }
      }
    }
  }
}

TEST(LayOverTest, RefusesWithoutChangingTheTarget) {
  PlainPicture picture = MakePicture(4, 3, 24, PictureValue);
  PlainPicture grey = MakePicture(4, 3, 8, MaskValue);
  PlainPicture small_mask = MakePicture(3, 3, 8, MaskValue);
  // A copy of the picture's description that keeps its size and depth, so the null pixel pointer
  // is the only thing to refuse.
  RasterImage no_pixels = picture.image();
  no_pixels.pixels = nullptr;
  // reason is a piece of the expected message, which shows that the intended check refused the
  // call and not some other one. The reversed rectangle is reported as 0 - 4 by 0 - 3.
  struct Case {
    const char* name;
    const RasterImage* picture;
    const RasterImage* mask;
    Rect rect;
    int target_bits;
    const char* reason;
  } cases[] = {
      {"no part", nullptr, nullptr, {0, 0, 4, 3}, 24, "neither a picture nor a mask"},
      {"rectangle of another size", picture.get(), nullptr, {0, 0, 4, 4}, 24, "4 x 4"},
      {"empty rectangle", picture.get(), nullptr, {2, 0, 2, 3}, 24, "0 x 3"},
      {"reversed rectangle", picture.get(), nullptr, {4, 3, 0, 0}, 24, "-4 x -3"},
      {"mask of another size", picture.get(), small_mask.get(), {0, 0, 4, 3}, 24, "4 x 3"},
      {"colour picture on a grey target", picture.get(), nullptr, {0, 0, 4, 3}, 8, "24 bits"},
      {"colour mask", nullptr, picture.get(), {0, 0, 4, 3}, 24, "masks have 8"},
      {"part without pixels", &no_pixels, grey.get(), {0, 0, 4, 3}, 24, "without pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainPicture target = Target(c.target_bits);
    // A full copy from before the call, so a refusal that came after some rows were drawn would be
    // noticed.
    PlainPicture before = PlainPicture::CopyOf(target.image());
    const Status laid = LayOver(c.picture, c.mask, c.rect, target.image());
    EXPECT_FALSE(laid);
    EXPECT_THAT(laid.message(), HasSubstr(c.reason));
    EXPECT_TRUE(test::SamePixels(target.image(), before.image()));
  }
  RasterImage no_target = Target(24).image();
  no_target.pixels = nullptr;
  EXPECT_FALSE(LayOver(picture.get(), nullptr, {0, 0, 4, 3}, no_target));
}

}  // namespace
}  // namespace lumo
