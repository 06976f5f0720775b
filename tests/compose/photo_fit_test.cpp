// Where a photo lands in its frame, for every shape of photo in every shape of frame, checked on
// the placement itself and on the pixels of a proof made with it.
#include <gtest/gtest.h>

#include "compose/photo_fit.h"
#include "imaging/picture_codec.h"
#include "tests/compose/proof_fixture.h"

namespace lumo {
namespace {

// Photos 2:1, 1:2 and 1:1; their red rises with x and their green with y, so a proof's pixel
// tells which photo pixel landed there.
struct Shape {
  const char* name;
  int32_t width, height;
};
constexpr Shape kWide{"wide", 1200, 600}, kTall{"tall", 600, 1200}, kSquare{"square", 800, 800};

// The proof template's frames: A wide, B tall, C square (page pixels).
constexpr Rect kWideFrame{100, 100, 700, 400};
constexpr Rect kTallFrame{800, 100, 1100, 700};
constexpr Rect kSquareFrame{100, 800, 500, 1200};

struct FitCase {
  Shape photo;
  Rect frame;
  PhotoFit fit;
  Rect source;  // the part of the photo taken
  Rect target;  // where it lands, relative to the frame's corner
};

Rect Frame0(const Rect& frame) {
  return {0, 0, frame.right - frame.left, frame.bottom - frame.top};
}

const FitCase kFitCases[] = {
    // cover: the whole frame filled, the photo's overhang cut evenly on both sides
    {kWide, kWideFrame, PhotoFit::kCover, {0, 0, 1200, 600}, Frame0(kWideFrame)},
    {kWide, kTallFrame, PhotoFit::kCover, {450, 0, 750, 600}, Frame0(kTallFrame)},
    {kWide, kSquareFrame, PhotoFit::kCover, {300, 0, 900, 600}, Frame0(kSquareFrame)},
    {kTall, kWideFrame, PhotoFit::kCover, {0, 450, 600, 750}, Frame0(kWideFrame)},
    {kTall, kTallFrame, PhotoFit::kCover, {0, 0, 600, 1200}, Frame0(kTallFrame)},
    {kTall, kSquareFrame, PhotoFit::kCover, {0, 300, 600, 900}, Frame0(kSquareFrame)},
    {kSquare, kWideFrame, PhotoFit::kCover, {0, 200, 800, 600}, Frame0(kWideFrame)},
    {kSquare, kTallFrame, PhotoFit::kCover, {200, 0, 600, 800}, Frame0(kTallFrame)},
    {kSquare, kSquareFrame, PhotoFit::kCover, {0, 0, 800, 800}, Frame0(kSquareFrame)},
    // contain: the whole photo, centred, white bands where it does not reach
    {kWide, kWideFrame, PhotoFit::kContain, {0, 0, 1200, 600}, Frame0(kWideFrame)},
    {kWide, kTallFrame, PhotoFit::kContain, {0, 0, 1200, 600}, {0, 225, 300, 375}},
    {kWide, kSquareFrame, PhotoFit::kContain, {0, 0, 1200, 600}, {0, 100, 400, 300}},
    {kTall, kWideFrame, PhotoFit::kContain, {0, 0, 600, 1200}, {225, 0, 375, 300}},
    {kTall, kTallFrame, PhotoFit::kContain, {0, 0, 600, 1200}, Frame0(kTallFrame)},
    {kTall, kSquareFrame, PhotoFit::kContain, {0, 0, 600, 1200}, {100, 0, 300, 400}},
    {kSquare, kWideFrame, PhotoFit::kContain, {0, 0, 800, 800}, {150, 0, 450, 300}},
    {kSquare, kTallFrame, PhotoFit::kContain, {0, 0, 800, 800}, {0, 150, 300, 450}},
    {kSquare, kSquareFrame, PhotoFit::kContain, {0, 0, 800, 800}, Frame0(kSquareFrame)},
    // stretch: the whole photo onto the whole frame
    {kWide, kTallFrame, PhotoFit::kStretch, {0, 0, 1200, 600}, Frame0(kTallFrame)},
    {kTall, kWideFrame, PhotoFit::kStretch, {0, 0, 600, 1200}, Frame0(kWideFrame)},
    {kSquare, kWideFrame, PhotoFit::kStretch, {0, 0, 800, 800}, Frame0(kWideFrame)},
};

std::string CaseName(const FitCase& c) {
  const char* frame = c.frame == kWideFrame ? "wide" : c.frame == kTallFrame ? "tall" : "square";
  return std::string(c.photo.name) + " photo in a " + frame + " frame, " + PhotoFitName(c.fit);
}

Rect Moved(const Rect& r, const Rect& frame) {
  return {r.left + frame.left, r.top + frame.top, r.right + frame.left, r.bottom + frame.top};
}

TEST(PhotoFitTest, PlacesEveryShapeOfPhotoInEveryShapeOfFrame) {
  for (const FitCase& c : kFitCases) {
    SCOPED_TRACE(CaseName(c));
    const PhotoPlacement at = PlacePhoto(c.photo.width, c.photo.height, c.frame, c.fit);
    EXPECT_EQ(at.source, c.source);
    EXPECT_EQ(at.target, Moved(c.target, c.frame));
  }
}

TEST(PhotoFitTest, AThinPhotoStillTakesAPixel) {
  const PhotoPlacement at = PlacePhoto(4000, 1, Rect{0, 0, 100, 100}, PhotoFit::kContain);
  EXPECT_EQ(at.target, (Rect{0, 49, 100, 50}));
  const PhotoPlacement cut = PlacePhoto(1, 4000, Rect{0, 0, 100, 100}, PhotoFit::kCover);
  EXPECT_EQ(cut.source, (Rect{0, 1999, 1, 2000}));
}

TEST(PhotoFitTest, NamesRoundTrip) {
  for (PhotoFit fit : {PhotoFit::kCover, PhotoFit::kContain, PhotoFit::kStretch})
    EXPECT_EQ(PhotoFitFromName(PhotoFitName(fit)), fit);
  EXPECT_FALSE(PhotoFitFromName("fill"));
  EXPECT_FALSE(PhotoFitFromName("Cover"));
}

// The same cases on a proof: the photo's centre at the target's centre, the edges of the taken
// part at the target's edges, white in the frame outside the target, the template over the page
// outside the frame.
class FitPixelsTest : public test::ProofFixture {};

TEST_F(FitPixelsTest, TheProofShowsThePlacedPartOfThePhoto) {
  const std::string card =
      MakeCard("fits.w4a", {"A:100,100,700,400", "B:800,100,1100,700", "C:100,800,500,1200"});
  for (const FitCase& c : kFitCases) {
    SCOPED_TRACE(CaseName(c));
    const std::string photo =
        PositionPhoto(std::string(c.photo.name) + ".png", c.photo.width, c.photo.height);
    const char* slot = c.frame == kWideFrame ? "A=" : c.frame == kTallFrame ? "B=" : "C=";
    const std::string out = scratch_.File("fit.png");
    const test::LumoOutcome made = test::RunLumo(
        {"compose", card, out, "--photo", slot + photo, "--fit", PhotoFitName(c.fit)});
    ASSERT_EQ(made.status, 0) << made.err;
    auto proof = DecodePictureFile(out, 24);
    ASSERT_TRUE(proof) << proof.error();
    const RasterImage& page = proof->picture.image();
    const Rect t = Moved(c.target, c.frame);
    const auto red_at = [&](int32_t x) { return 255.0 * x / (c.photo.width - 1); };
    const auto green_at = [&](int32_t y) { return 255.0 * y / (c.photo.height - 1); };
    const int32_t cx = (t.left + t.right) / 2, cy = (t.top + t.bottom) / 2;
    EXPECT_TRUE(Near(page, cx, cy, red_at((c.source.left + c.source.right) / 2),
                     green_at((c.source.top + c.source.bottom) / 2)));
    EXPECT_TRUE(Near(page, t.left + 1, cy, red_at(c.source.left), -1));
    EXPECT_TRUE(Near(page, t.right - 2, cy, red_at(c.source.right - 1), -1));
    EXPECT_TRUE(Near(page, cx, t.top + 1, -1, green_at(c.source.top)));
    EXPECT_TRUE(Near(page, cx, t.bottom - 2, -1, green_at(c.source.bottom - 1)));
    // White where the photo does not reach, inside the frame.
    if (t.left > c.frame.left) {
      EXPECT_TRUE(IsWhite(page, t.left - 1, cy));
    }
    if (t.right < c.frame.right) {
      EXPECT_TRUE(IsWhite(page, t.right, cy));
    }
    if (t.top > c.frame.top) {
      EXPECT_TRUE(IsWhite(page, cx, t.top - 1));
    }
    if (t.bottom < c.frame.bottom) {
      EXPECT_TRUE(IsWhite(page, cx, t.bottom));
    }
    // Outside the frame the template covers the photo.
    EXPECT_TRUE(IsArt(page, c.frame.left - 2, cy));
    EXPECT_TRUE(IsArt(page, c.frame.right + 1, cy));
  }
}

}  // namespace
}  // namespace lumo
