/*
 * Builds the inputs for proof tests and judges the pixels that come out. MakeCard paints a flat
 * template and a mask from one list of frames, then has lumo make the card; PositionPhoto and
 * FlatPhoto supply photos whose colour at a given place is known in advance. All of them write
 * into one scratch folder and hand back paths. The static checks then read single pixels of a
 * decoded 24-bit page and return assertion results that carry the place and the colours found.
 */
#pragma once
// Templates and photos for the proof tests: a flat grey template whose mask opens exactly the
// frames' holes, and photos whose pixels say where they came from.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/picture_codec.h"
#include "tests/support/run_lumo.h"
#include "tests/support/test_support.h"

namespace lumo::test {

// Well above the blue of 6 that Near tolerates, so template grey cannot pass for a position photo,
// whose blue is 0.
inline constexpr uint8_t kArtLevel = 90;

class ProofFixture : public ::testing::Test {
 protected:
  // The extension of `name` picks the format. Failures are recorded with EXPECT, since ASSERT
  // cannot return from a function with a result, so the path comes back even when nothing was
  // written.
  std::string Write(const std::string& name, const RasterImage& picture) {
    const std::string path = scratch_.File(name);
    auto bytes = EncodePicture(PictureTypeFromName(name), picture, 95);
    EXPECT_TRUE(bytes) << bytes.error();
    if (bytes) {
      EXPECT_TRUE(WriteFileBytes(path, *bytes));
    }
    return path;
  }

  // A template of `frames` ("G:L,T,R,B") made by lumo make; `more` adds options (printer,
  // paper, --landscape, --watermark ...). `name` ends in the kind's extension.
  std::string MakeCard(const std::string& name, const std::vector<std::string>& frames,
                       std::vector<std::string> more = {}, int width = 1632, int height = 2448) {
    // Filled from the same strings that later go to --frame, so the mask's holes and the declared
    // frames cannot drift apart.
    std::vector<Rect> holes;
    for (const std::string& f : frames) {
      Rect r;
      // Skips two characters, so a frame's name must be one letter: "A:100,100,700,400" is read
      // from "100,100,700,400".
      EXPECT_EQ(std::sscanf(f.c_str() + 2, "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom), 4);
      holes.push_back(r);
    }
    PlainPicture art = MakePicture(width, height, 24, [](int, int, int) { return kArtLevel; });
    PlainPicture mask = MakePicture(width, height, 8, [&](int x, int y, int) {
      // Right and bottom are exclusive: a frame from 100 to 700 opens columns 100 to 699.
      for (const Rect& r : holes)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return uint8_t(0);
      return uint8_t(255);
    });
    std::vector<std::string> args = {"make",       scratch_.File(name),
                                     "--template", Write("art.png", art.image()),
                                     "--mask",     Write("mask.png", mask.image())};
    // Any options in `more` replace this default pair, so a caller that passes some must name
    // printer and paper itself if the card needs them.
    if (more.empty()) more = {"--printer", "0", "--paper", "0"};
    args.insert(args.end(), more.begin(), more.end());
    for (const std::string& f : frames) {
      args.push_back("--frame");
      args.push_back(f);
    }
    const LumoOutcome made = RunLumo(args);
    EXPECT_EQ(made.status, 0) << made.err;
    return scratch_.File(name);
  }

  // Red rises from 0 at the left to 255 at the right, green likewise from top to bottom.
  std::string PositionPhoto(const std::string& name, int width, int height) {
    // Channels are stored blue, green, red, so c == 2 is red. Both sides must be at least 2, or
    // the division is by zero.
    PlainPicture photo = MakePicture(width, height, 24, [&](int x, int y, int c) {
      if (c == 2) return uint8_t(std::lround(255.0 * x / (width - 1)));
      if (c == 1) return uint8_t(std::lround(255.0 * y / (height - 1)));
      return uint8_t(0);
    });
    return Write(name, photo.image());
  }

  // A photo of one colour.
  std::string FlatPhoto(const std::string& name, int width, int height, uint8_t red, uint8_t green,
                        uint8_t blue) {
    PlainPicture photo = MakePicture(width, height, 24, [&](int, int, int c) {
      return c == 0 ? blue : c == 1 ? green : red;
    });
    return Write(name, photo.image());
  }

  static const uint8_t* At(const RasterImage& page, int32_t x, int32_t y) {
    return page.Row(y) + 3 * x;
  }
  // Red and green within a few levels of the expected (-1: either).
  static ::testing::AssertionResult Near(const RasterImage& page, int32_t x, int32_t y, double red,
                                         double green) {
    const uint8_t* p = At(page, x, y);
    // Blue is tested even when red and green are both skipped, which makes white and template grey
    // fail.
    const bool ok = (red < 0 || std::abs(p[2] - red) <= 6) &&
                    (green < 0 || std::abs(p[1] - green) <= 6) && p[0] <= 6;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << x << ", " << y << ") red " << int(p[2]) << " green " << int(p[1])
           << " blue " << int(p[0]) << ", expected red " << red << " green " << green;
  }
  static ::testing::AssertionResult IsColour(const RasterImage& page, int32_t x, int32_t y,
                                             uint8_t red, uint8_t green, uint8_t blue) {
    const uint8_t* p = At(page, x, y);
    if (p[2] == red && p[1] == green && p[0] == blue) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << x << ", " << y << ") " << int(p[2]) << ", " << int(p[1]) << ", "
           << int(p[0]) << ", expected " << int(red) << ", " << int(green) << ", " << int(blue);
  }
  static ::testing::AssertionResult IsWhite(const RasterImage& page, int32_t x, int32_t y) {
    return IsColour(page, x, y, 255, 255, 255);
  }
  static ::testing::AssertionResult IsArt(const RasterImage& page, int32_t x, int32_t y) {
    return IsColour(page, x, y, kArtLevel, kArtLevel, kArtLevel);
  }

  ScratchFolder scratch_;
};

}  // namespace lumo::test
