/*
 * Exercises a scaling component that is loaded by library name and driven in steps: Prepare fixes
 * the output size and turn, then either Resample does the whole picture or BeginBands and FeedBand
 * take it in slices. The fixture gives each test its own object, and its Scale helper runs the
 * whole-picture path into a destination with marked padding. Results are held against hand-worked
 * averages, a plain double-precision reference, the rotation functions, or a second run of the
 * component under other thread or band settings. Other tests cover refusals and the count of
 * library loads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "imaging/raster_image.h"
#include "imaging/rotation.h"
#include "platform/library.h"
#include "platform/qk_scaler.h"
#include "platform/qk_scaler_kernels.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

// Padded writes this value and PaddingKept looks for it, so the two must go on using the same one.
constexpr uint8_t kPadding = 0x5A;

// A picture with rows longer than the rule asks (by an amount that breaks 4-byte alignment),
// padding bytes set to kPadding so that reading or writing them shows.
PlainPicture Padded(int width, int height, int bits, int extra,
                    const std::function<uint8_t(int x, int y, int c)>& fn) {
  const int bytes = bits / 8;
  // The extra bytes are added to the bare pixel bytes: 9 pixels of 24 bits with 3 extra give a
  // stride of 30.
  PlainPicture p = PlainPicture::CreateWithStride(width, height, bits, width * bytes + extra);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.Row(y);
    // Marks the full row before the pixels go in, which leaves the mark only in the bytes after
    // the last pixel.
    std::memset(row, kPadding, size_t(p.image().stride));
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bytes; ++c) row[x * bytes + c] = fn(x, y, c);
  }
  return p;
}

// Copies the pixels into rows with marked padding. The result owns its own memory, so the picture
// passed in may be a temporary.
PlainPicture Repadded(const RasterImage& tight, int extra) {
  const int bytes = tight.bits / 8;
  return Padded(tight.width, tight.height, tight.bits, extra,
                [&](int x, int y, int c) { return tight.Row(y)[x * bytes + c]; });
}

// Meaningful only for pictures made by Padded. It checks the tail of each row, the last one
// included, from the end of the pixels up to the stride.
bool PaddingKept(const RasterImage& p) {
  const int row_bytes = p.width * (p.bits / 8);
  for (int y = 0; y < p.height; ++y)
    for (int i = row_bytes; i < p.stride; ++i)
      if (p.Row(y)[i] != kPadding) return false;
  return true;
}

// Loads a new component before each test and lets it go afterwards, so no Prepare carries over
// from one test to the next.
class ScalerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scaler_ = LoadComponent<ScalerObject>(kScalerLibrary);
    // A fatal failure here makes GoogleTest skip the test body, so the bodies can use the pointer
    // without a check of their own.
    ASSERT_NE(scaler_, nullptr);
  }
  void TearDown() override {
    // The object goes before the controls are reset. Doing this here and not in the tests also
    // covers a test that stops early at a failed assertion.
    scaler_.reset();
    ResetComponentControls();
  }

  // Prepares and resamples into a destination of the reported size with padded rows; empty
  // when the component refuses. The destination's padding must come back untouched.
  PlainPicture Scale(const RasterImage& source, int width, int height, float angle = 0) {
    int32_t rw = 0, rh = 0;
    // An empty picture converts to false, so callers tell a refusal from a result with
    // ASSERT_TRUE.
    if (!scaler_->Prepare(width, height, angle, &rw, &rh)) return {};
    // Sized from what Prepare reported, not from the arguments, because a quarter turn swaps the
    // two.
    PlainPicture out = Padded(rw, rh, source.bits, 3, [](int, int, int) { return 0; });
    if (!scaler_->Resample(source, out.image())) return {};
    EXPECT_TRUE(PaddingKept(out.image())) << "destination padding written";
    return out;
  }

  // Keeps what the last Prepare set, so the order of calls within a test matters.
  LibraryObjectPtr<ScalerObject> scaler_;
};

// The source size, then the size asked for. With a quarter turn the asked size is still the one
// before turning.
struct Geometry {
  int width, height, out_width, out_height;
};

// Whatever the ratio, the weights of an output pixel must add up to exactly one after rounding. A
// sum slightly short would turn a level of 255 into 254, which an exact comparison catches.
TEST_F(ScalerTest, AFlatPictureStaysExactlyFlat) {
  const Geometry geometries[] = {
      {1, 1, 1, 1},        {1, 9, 1, 4},      {9, 1, 3, 1},    {1, 7, 5, 13},
      {2, 2, 1, 1},        {7, 5, 13, 11},    {64, 3, 5, 40},  {301, 2, 17, 1},
      {640, 480, 161, 97}, {50, 40, 200, 33}, {3, 1000, 1, 7}, {1000, 1, 1, 1},
  };
  const uint8_t colour[3] = {0, 128, 255};
  for (int bits : {8, 24}) {
    for (uint8_t level : {uint8_t(1), uint8_t(255)}) {
      for (float angle : {0.0f, 90.0f}) {
        for (const Geometry& g : geometries) {
          SCOPED_TRACE(testing::Message()
                       << g.width << "x" << g.height << " -> " << g.out_width << "x" << g.out_height
                       << ", " << bits << " bits, level " << int(level) << ", angle " << angle);
          // In 8 bits the level fills the picture; in 24 bits the three fixed channel values are
          // used instead and the level has no effect. Different channel values reveal mixed-up
          // channels.
          auto value = [&](int c) { return bits == 8 ? level : colour[c]; };
          PlainPicture source =
              Padded(g.width, g.height, bits, 5, [&](int, int, int c) { return value(c); });
          PlainPicture out = Scale(source.image(), g.out_width, g.out_height, angle);
          ASSERT_TRUE(out);
          const RasterImage& o = out.image();
          // The bounds come from the result itself, since at 90 degrees its width is the asked
          // height.
          for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x)
              for (int c = 0; c < bits / 8; ++c)
                ASSERT_EQ(o.Row(y)[x * (bits / 8) + c], value(c)) << x << "," << y;
        }
      }
    }
  }
}

// Expected values are plain means weighted by covered area. Reducing 0, 90, 180 to two pixels
// gives each output 1.5 source pixels: (0 + 45) / 1.5 = 30 and (45 + 180) / 1.5 = 150. The colour
// case averages per channel, so 0, 4, 8, 12 give 6.
TEST_F(ScalerTest, ReducingAveragesTheCoveredArea) {
  struct Case {
    const char* name;
    int width, height, bits;
    std::vector<uint8_t> pixels;  // tight rows
    int out_width, out_height;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"2x2 to its mean", 2, 2, 8, {0, 50, 100, 250}, 1, 1, {100}},
      {"colour 2x2 to its mean",
       2,
       2,
       24,
       {0, 10, 200, 4, 20, 100, 8, 30, 0, 12, 40, 100},
       1,
       1,
       {6, 25, 100}},
      {"halves", 4, 1, 8, {10, 20, 30, 40}, 2, 1, {15, 35}},
      {"fractional edges", 3, 1, 8, {0, 90, 180}, 2, 1, {30, 150}},
      {"fractional edges down a column", 1, 3, 8, {0, 90, 180}, 1, 2, {30, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int bytes = c.bits / 8;
    PlainPicture source = Padded(c.width, c.height, c.bits, 1, [&](int x, int y, int ch) {
      // The list holds tight rows, so the index uses the width and not the stride.
      return c.pixels[size_t((y * c.width + x) * bytes + ch)];
    });
    PlainPicture out = Scale(source.image(), c.out_width, c.out_height);
    ASSERT_TRUE(out);
    std::vector<uint8_t> got;
    // Copies only the pixel bytes of each row, leaving the destination's padding out of the
    // comparison.
    for (int y = 0; y < c.out_height; ++y)
      got.insert(got.end(), out.Row(y), out.Row(y) + c.out_width * bytes);
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(ScalerTest, AFineCheckerboardReducesToItsMeanWithoutAliasing) {
  // Over a box of fx x fy pixels the pattern's imbalance is at most one pixel's worth per axis,
  // so exact coverage stays within 127.5 / (fx fy) of the mean; point sampling or a two-tap
  // filter lets the pattern through as stripes near 0 and 255.
  const Geometry geometries[] = {{301, 233, 61, 47}, {301, 5, 23, 5}, {5, 233, 5, 19}};
  for (int bits : {8, 24}) {
    for (const Geometry& g : geometries) {
      SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << " " << bits << " bits");
      // When one axis keeps its size the pattern alternates only along the other, which gives
      // stripes to be averaged across the reduced axis.
      const bool columns_only = g.height == g.out_height;
      const bool rows_only = g.width == g.out_width;
      PlainPicture source = Padded(g.width, g.height, bits, 2, [&](int x, int y, int) {
        int parity = columns_only ? x : rows_only ? y : x + y;
        return uint8_t(parity % 2 ? 255 : 0);
      });
      PlainPicture out = Scale(source.image(), g.out_width, g.out_height);
      ASSERT_TRUE(out);
      const double box = double(g.width) / g.out_width * g.height / g.out_height;
      // For 301 x 233 to 61 x 47 the box is about 4.93 x 4.96 = 24.5 pixels, so a sample may stray
      // 5.2 from the mean, plus 1 for rounding. Larger boxes get a tighter limit.
      const double tolerance = 127.5 / box + 1;
      for (int y = 0; y < g.out_height; ++y)
        for (int i = 0; i < g.out_width * bits / 8; ++i)
          ASSERT_NEAR(out.Row(y)[i], 127.5, tolerance) << "sample " << i << " of row " << y;
    }
  }
}

TEST_F(ScalerTest, EnlargingATwoPixelGradientRisesSmoothly) {
  for (bool vertical : {false, true}) {
    for (int bits : {8, 24}) {
      SCOPED_TRACE(testing::Message() << (vertical ? "column" : "row") << ", " << bits);
      // The two source pixels are 0 and 255, laid out side by side or one above the other.
      PlainPicture source = Padded(vertical ? 1 : 2, vertical ? 2 : 1, bits, 3,
                                   [](int x, int y, int) { return uint8_t((x + y) * 255); });
      PlainPicture out = Scale(source.image(), vertical ? 1 : 17, vertical ? 17 : 1);
      ASSERT_TRUE(out);
      std::vector<int> samples;
      for (int i = 0; i < 17; ++i)
        samples.push_back(vertical ? out.Row(i)[bits / 8 - 1] : out.Row(0)[i * bits / 8]);
      EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end()));
      EXPECT_EQ(samples.front(), 0);
      EXPECT_EQ(samples.back(), 255);
      // With pixel centres aligned as in AxisWeights, samples 4 to 12 fall between the two source
      // centres and the rest clamp to an end, giving 11 distinct values. Repeating the nearest
      // pixel would give only 2.
      EXPECT_GT(std::set<int>(samples.begin(), samples.end()).size(), 8u) << "not interpolated";
    }
  }
}

// Area averaging and bilinear interpolation written plainly in double precision.
std::vector<std::vector<double>> AxisWeights(int n_in, int n_out) {
  // Entry w[i][j] is the share of source pixel j in output pixel i; the shares for one output add
  // up to one apart from floating-point error.
  std::vector<std::vector<double>> w(size_t(n_out), std::vector<double>(size_t(n_in), 0.0));
  const double scale = double(n_in) / n_out;
  for (int i = 0; i < n_out; ++i) {
    if (n_in > n_out) {
      for (int j = 0; j < n_in; ++j) {
        // Source pixel j spans j to j + 1 and output i spans i * scale to (i + 1) * scale. From 3
        // to 2 the scale is 1.5, so output 0 overlaps pixel 0 by 1 and pixel 1 by 0.5, for weights
        // 2/3 and 1/3. A negative value means that the spans do not meet.
        double overlap = std::min(j + 1.0, (i + 1) * scale) - std::max(double(j), i * scale);
        if (overlap > 0) w[i][j] = overlap / scale;
      }
    } else {
      // Measured so that source pixel j has its centre at j. From 2 to 4 the centres are -0.25,
      // 0.25, 0.75 and 1.25: the outer two clamp to an end pixel, and the second takes 0.75 of
      // pixel 0 and 0.25 of pixel 1.
      double centre = (i + 0.5) * scale - 0.5;
      if (centre <= 0) {
        w[i][0] = 1;
      } else if (centre >= n_in - 1) {
        w[i][size_t(n_in - 1)] = 1;
      } else {
        // The clamps above leave the centre strictly between 0 and n_in - 1, so j + 1 is a valid
        // index. With equal sizes the centre is i itself and the picture is copied.
        int j = int(centre);
        w[i][j + 1] = centre - j;
        w[i][j] = 1 - w[i][j + 1];
      }
    }
  }
  return w;
}

// Combines both axes in a single sum per sample and rounds once at the end, so no intermediate
// rounding enters the reference.
PlainPicture ReferenceScale(const RasterImage& source, int width, int height) {
  const int bytes = source.bits / 8;
  auto wx = AxisWeights(source.width, width);
  auto wy = AxisWeights(source.height, height);
  PlainPicture out = PlainPicture::Create(width, height, source.bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bytes; ++c) {
        double sum = 0;
        for (int j = 0; j < source.height; ++j) {
          // Leaves out source rows that add nothing, which saves the inner loop for most rows of a
          // large picture.
          if (wy[y][j] == 0) continue;
          for (int i = 0; i < source.width; ++i)
            sum += wy[y][j] * wx[x][i] * source.Row(j)[i * bytes + c];
        }
        // The weights add up to one, so the sum exceeds 255 by floating-point error at most, and
        // rounding brings it back before the narrowing.
        out.Row(y)[x * bytes + c] = uint8_t(std::lround(sum));
      }
  return out;
}

// The sizes mix the two filters: 97 x 61 to 20 x 150 averages across while it interpolates down,
// and 40 x 30 to 40 x 77 leaves one axis alone.
TEST_F(ScalerTest, EachAxisReducesOrEnlargesOnItsOwn) {
  const Geometry geometries[] = {
      {97, 61, 31, 20}, {97, 61, 200, 150}, {97, 61, 20, 150}, {97, 61, 300, 17},
      {40, 30, 40, 77}, {40, 30, 13, 30},   {1, 50, 7, 9},     {130, 2, 66, 3},
  };
  for (int bits : {8, 24}) {
    for (const Geometry& g : geometries) {
      SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << " -> " << g.out_width << "x"
                                      << g.out_height << ", " << bits << " bits");
      PlainPicture photo = test::MakePhotoLike(g.width, g.height, bits);
      PlainPicture source = Repadded(photo.image(), 7);
      PlainPicture out = Scale(source.image(), g.out_width, g.out_height);
      ASSERT_TRUE(out);
      PlainPicture expected = ReferenceScale(photo.image(), g.out_width, g.out_height);
      // One level of difference is allowed, since the component may round differently from the
      // double-precision sum.
      EXPECT_LE(test::MaxDifference(out.image(), expected.image()), 1);
    }
  }
}

TEST_F(ScalerTest, AQuarterTurnGivesTheScaledPictureTurnedClockwise) {
  const Geometry geometries[] = {{150, 100, 71, 45}, {33, 70, 70, 97}, {5, 3, 5, 3}};
  for (int bits : {8, 24}) {
    for (const Geometry& g : geometries) {
      SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << " -> " << g.out_width << "x"
                                      << g.out_height << ", " << bits << " bits");
      PlainPicture source = Repadded(test::MakePhotoLike(g.width, g.height, bits).image(), 1);
      int32_t rw = 0, rh = 0;
      ASSERT_TRUE(scaler_->Prepare(g.out_width, g.out_height, 90.0f, &rw, &rh));
      // The asked size describes the picture before the turn: 71 x 45 is reported as 45 x 71.
      EXPECT_EQ(rw, g.out_height);
      EXPECT_EQ(rh, g.out_width);

      PlainPicture turned = Scale(source.image(), g.out_width, g.out_height, 90.0f);
      // Scale prepares again without an angle, replacing the quarter turn set by the call before
      // it.
      PlainPicture scaled = Scale(source.image(), g.out_width, g.out_height);
      ASSERT_TRUE(turned);
      ASSERT_TRUE(scaled);
      PlainPicture expected;
      ASSERT_TRUE(RotateQuarterClockwise(scaled.image(), expected));
      // The pixels must agree exactly. A turn done during resampling may not round differently
      // from a turn applied afterwards.
      EXPECT_TRUE(test::SamePixels(turned.image(), expected.image()));
    }
  }
}

TEST_F(ScalerTest, PrepareAcceptsOnlyNoTurnOrAQuarterTurn) {
  // Start from values that no accepted size could have, so the checks below show that Prepare
  // wrote both.
  int32_t rw = -1, rh = -1;
  EXPECT_TRUE(scaler_->Prepare(160, 107, 0.0f, &rw, &rh));
  EXPECT_EQ(rw, 160);
  EXPECT_EQ(rh, 107);
  struct Case {
    int32_t width, height;
    float angle;
  } refused[] = {{160, 107, 45.0f}, {160, 107, 180.0f}, {160, 107, -90.0f},
                 {160, 107, 90.5f}, {0, 107, 0.0f},     {160, -1, 90.0f}};
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.angle);
    // Angles have to match exactly: 90.5 is not taken for 90, and -90 is not treated as a turn the
    // other way. A zero or negative side is refused at an otherwise valid angle.
    EXPECT_FALSE(scaler_->Prepare(c.width, c.height, c.angle, &rw, &rh));
  }
}

TEST_F(ScalerTest, ResampleRefusesPicturesThatDoNotFit) {
  PlainPicture colour = test::MakePhotoLike(9, 7, 24);
  PlainPicture grey = test::MakePhotoLike(9, 7, 8);
  PlainPicture out4x3 = PlainPicture::Create(4, 3, 24);
  PlainPicture out5x3 = PlainPicture::Create(5, 3, 24);
  PlainPicture out3x4 = PlainPicture::Create(3, 4, 24);
  // Altered views of pictures that stay alive to the end of the test; only the descriptions
  // differ, the pixels are shared.
  RasterImage deep_source = colour.image(), deep_out = out4x3.image();
  deep_source.bits = deep_out.bits = 32;
  RasterImage no_source = colour.image();
  no_source.pixels = nullptr;
  RasterImage no_out = out4x3.image();
  no_out.pixels = nullptr;
  RasterImage short_rows = colour.image();
  short_rows.stride = 26;  // 9 pixels need 27 bytes

  struct Case {
    const char* name;
    float angle;
    RasterImage source;
    RasterImage destination;
  } cases[] = {
      {"wrong destination size", 0, colour.image(), out5x3.image()},
      {"turned size without a turn", 0, colour.image(), out3x4.image()},
      {"unturned size with a turn", 90, colour.image(), out4x3.image()},
      {"depths differ", 0, grey.image(), out4x3.image()},
      {"32 bits", 0, deep_source, deep_out},
      {"no source pixels", 0, no_source, out4x3.image()},
      {"no destination pixels", 0, colour.image(), no_out},
      {"short source rows", 0, short_rows, out4x3.image()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Prepared anew for each case, with null for the reported sizes, which Prepare accepts. The
    // destination has to be 4 x 3 without a turn and 3 x 4 with one.
    ASSERT_TRUE(scaler_->Prepare(4, 3, c.angle, nullptr, nullptr));
    EXPECT_FALSE(scaler_->Resample(c.source, c.destination));
  }
  ASSERT_TRUE(scaler_->Prepare(4, 3, 0, nullptr, nullptr));
  // The unaltered pair passes, so the refusals above come from the changes made to it.
  EXPECT_TRUE(scaler_->Resample(colour.image(), out4x3.image()));
  EXPECT_FALSE(scaler_->Prepare(4, 3, 45.0f, nullptr, nullptr));
  // A refused Prepare also drops the earlier good one: the same pictures that were resampled two
  // calls before are now turned away.
  EXPECT_FALSE(scaler_->Resample(colour.image(), out4x3.image())) << "failed prepare still holds";

  auto fresh = LoadComponent<ScalerObject>(kScalerLibrary);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->Resample(colour.image(), out4x3.image())) << "never prepared";
}

TEST_F(ScalerTest, LoadsPairWithReleasesAndAMissingComponentGivesNoObject) {
  // The one load comes from SetUp.
  EXPECT_EQ(ModuleLoadCount(kScalerLibrary), 1);
  {
    auto second = LoadComponent<ScalerObject>("qksclro3.dll");
    ASSERT_NE(second, nullptr);
    // Loading again under the literal file name gives the same module and raises its count, not a
    // second copy of the library.
    EXPECT_EQ(second->Module(), scaler_->Module());
    EXPECT_EQ(ModuleLoadCount(kScalerLibrary), 2);
  }
  EXPECT_EQ(ModuleLoadCount(kScalerLibrary), 1);
  // Released early so that the count can be seen to reach zero; the reset in TearDown then finds
  // an empty pointer.
  scaler_.reset();
  EXPECT_EQ(ModuleLoadCount(kScalerLibrary), 0);

  SetComponentMissing(kScalerLibrary, true);
  EXPECT_EQ(LoadComponent<ScalerObject>(kScalerLibrary), nullptr);
  // A failed load must leave no count behind, or later loads and releases would not balance.
  EXPECT_EQ(ModuleLoadCount(kScalerLibrary), 0);
  SetComponentMissing(kScalerLibrary, false);
  EXPECT_NE(LoadComponent<ScalerObject>(kScalerLibrary), nullptr);
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

TEST_F(ScalerTest, ALargeReductionSharedAmongThreadsGivesTheSameRows) {
  // Past the size at which rows are shared out; odd sizes so the bands split unevenly.
  PlainPicture source = test::MakePhotoLike(2701, 1603, 24);
  // Under 32 rows there is one band (under 16, the band count's floor of one).
  for (auto [w, h] : {std::pair{1024, 607}, std::pair{333, 1001}, std::pair{640, 31},
                      std::pair{640, 15}, std::pair{97, 1}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    // The limit holds until it is set again, so each size is done first with one thread and then
    // with up to four, from the same source.
    scaling::SetMaxThreads(1);
    PlainPicture alone = Scale(source.image(), w, h);
    scaling::SetMaxThreads(4);
    PlainPicture shared = Scale(source.image(), w, h);
    ASSERT_TRUE(alone && shared);
    EXPECT_TRUE(test::SamePixels(alone.image(), shared.image()));
  }
  // A middling picture, shared out only where the caller asks, as the display work does.
  PlainPicture middling = test::MakePhotoLike(701, 1003, 24);
  PlainPicture alone = Scale(middling.image(), 333, 477);
  PlainPicture shared;
  {
    // The request lasts as long as this object. It needs a name and a scope around the Scale call,
    // because an unnamed temporary would be gone before the work began.
    const scaling::MidSizeShared asked;
    shared = Scale(middling.image(), 333, 477);
  }
  ASSERT_TRUE(alone && shared);
  EXPECT_TRUE(test::SamePixels(alone.image(), shared.image()));
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

// Rows y .. y + count - 1 of a picture, as a band.
RasterImage BandOf(const RasterImage& picture, int32_t y, int32_t count) {
  // Keeps the width and stride and moves only the first row, so no pixels are copied. The picture
  // must outlive the band, and y + count may not pass its height.
  RasterImage band = picture;
  band.pixels = picture.Row(y);
  band.height = count;
  return band;
}

struct BandedCase {
  int source_width, source_height, width, height;
};

// The component's own whole-picture result is the reference here, so this test shows that the two
// paths agree; correctness of the pixels is left to the tests above.
TEST_F(ScalerTest, RowsFedInBandsGiveTheWholePicturesPixels) {
  // Each order of the passes (vertical first for wide reductions, horizontal first otherwise),
  // enlarging, mixed, the plain copy, a single row and column, and reductions whose taps straddle
  // every band boundary.
  const BandedCase cases[] = {
      {601, 401, 102, 68}, {97, 389, 31, 40},    {13, 11, 40, 29},
      {120, 7, 30, 60},    {64, 48, 64, 48},     {257, 1, 19, 1},
      {1, 173, 1, 50},     {400, 300, 399, 299}, {1000, 90, 900, 31},
  };
  for (const BandedCase& c : cases) {
    for (int bits : {8, 24}) {
      for (float angle : {0.0f, 90.0f}) {
        PlainPicture source =
            Repadded(test::MakePhotoLike(c.source_width, c.source_height, bits).image(), 1);
        PlainPicture whole = Scale(source.image(), c.width, c.height, angle);
        ASSERT_TRUE(whole);
        for (int band : {1, 7, 16, 64, c.source_height}) {
          SCOPED_TRACE(testing::Message() << c.source_width << " x " << c.source_height << " to "
                                          << c.width << " x " << c.height << ", " << bits
                                          << " bits, " << angle << " degrees, bands of " << band);
          int32_t rw = 0, rh = 0;
          // Prepare comes before every BeginBands, as each band height starts again with a new
          // destination.
          ASSERT_TRUE(scaler_->Prepare(c.width, c.height, angle, &rw, &rh));
          PlainPicture out = Padded(rw, rh, bits, 3, [](int, int, int) { return 0; });
          ASSERT_TRUE(scaler_->BeginBands(c.source_width, c.source_height, out.image()));
          int32_t done = 0;
          for (int32_t y = 0; y < c.source_height; y += band) {
            // The last band may be shorter: 401 rows in bands of 64 make six full bands and one of
            // 17.
            const int32_t count = std::min(band, c.source_height - y);
            ASSERT_TRUE(scaler_->FeedBand(BandOf(source.image(), y, count)));
            // Rows reported done are final already.
            const int32_t now = scaler_->BandRowsDone();
            ASSERT_GE(now, done);
            // Starts again from row 0 after each band, so a row that was reported done and then
            // changed by a later band is caught. The loop leaves done equal to now.
            for (done = 0; done < now; ++done)
              ASSERT_EQ(0, std::memcmp(whole.Row(done), out.Row(done), size_t(rw * bits / 8)))
                  << "row " << done;
          }
          // Once the last source row is in, the whole output must be reported. With a quarter turn
          // an output row runs through a source column, so the progress may stay at zero for long.
          EXPECT_EQ(rh, done);
          EXPECT_TRUE(test::SamePixels(whole.image(), out.image()));
          EXPECT_TRUE(PaddingKept(out.image())) << "destination padding written";
        }
      }
    }
  }
}

// Walks through the required order: Prepare, then BeginBands, then FeedBand with rows from top to
// bottom until the source height is reached.
TEST_F(ScalerTest, BandsThatDoNotFitAreRefused) {
  PlainPicture source = test::MakePhotoLike(40, 30, 24);
  PlainPicture grey = test::MakePhotoLike(40, 30, 8);
  PlainPicture narrow = test::MakePhotoLike(39, 30, 24);
  PlainPicture out = PlainPicture::Create(10, 10, 24);
  EXPECT_FALSE(scaler_->BeginBands(40, 30, out.image())) << "not prepared";
  EXPECT_FALSE(scaler_->FeedBand(BandOf(source.image(), 0, 10))) << "not begun";
  ASSERT_TRUE(scaler_->Prepare(10, 10, 0, nullptr, nullptr));
  EXPECT_FALSE(scaler_->BeginBands(0, 30, out.image()));
  PlainPicture wrong_size = PlainPicture::Create(11, 10, 24);
  EXPECT_FALSE(scaler_->BeginBands(40, 30, wrong_size.image()));
  // Succeeds without another Prepare, so the refused starts above did not lose the prepared size.
  ASSERT_TRUE(scaler_->BeginBands(40, 30, out.image()));
  EXPECT_FALSE(scaler_->FeedBand(BandOf(grey.image(), 0, 10))) << "other depth";
  EXPECT_FALSE(scaler_->FeedBand(BandOf(narrow.image(), 0, 10))) << "other width";
  ASSERT_TRUE(scaler_->FeedBand(BandOf(source.image(), 0, 20)));
  // Twenty rows are in, and 11 more would make 31 of 30. The refusal takes none of them, which is
  // why the 10 rows below still fit.
  EXPECT_FALSE(scaler_->FeedBand(BandOf(source.image(), 0, 11))) << "past the last row";
  ASSERT_TRUE(scaler_->FeedBand(BandOf(source.image(), 20, 10)));
  EXPECT_EQ(10, scaler_->BandRowsDone());
  EXPECT_FALSE(scaler_->FeedBand(BandOf(source.image(), 0, 1))) << "after the last row";
}

}  // namespace
}  // namespace lumo
