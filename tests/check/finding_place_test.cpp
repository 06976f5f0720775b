/*
 * Pins the arithmetic that brings a finding into view: whether its region gets an outline, where
 * that region falls in the window, how far to scroll and where to put a window beside it. The
 * functions work on plain numbers and rectangles, so no window is created. The last two handle one
 * axis at a time, as a span from low to high.
 */
#include "check/finding_place.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

TEST(FindingPlaceTest, OnlyAHoleWithoutAFrameIsOutlined) {
  Finding hole;
  hole.code = FindingCode::kHoleWithoutFrame;
  EXPECT_FALSE(OutlinesOnPage(hole)) << "no region to outline";
  hole.region = Rect{1, 2, 3, 4};
  EXPECT_TRUE(OutlinesOnPage(hole));
  // The copy keeps its region, so only the code can make the answer false.
  Finding overlap = hole;
  overlap.code = FindingCode::kFramesOverlap;
  EXPECT_FALSE(OutlinesOnPage(overlap));
}

// Only the origin's left and top enter the result. In the second case 301 x 0.29 = 87.29 gives 87,
// plus 10 is 97. A zoom of 0 counts as 1.
TEST(FindingPlaceTest, ARegionLandsInTheWindowAsTheLayersDo) {
  struct Case {
    Rect region;
    double zoom;
    Rect origin;
    Rect expected;
  } cases[] = {
      {{0, 1300, 300, 1600}, 1.0, {25, 30, 1657, 2478}, {25, 1330, 325, 1630}},
      // Each side truncated on its own: 1299 x 0.29 = 376.71 gives 376.
      {{0, 1299, 301, 1601}, 0.29, {10, 0, 500, 734}, {10, 376, 97, 464}},
      {{100, 100, 200, 200}, 0.0, {0, 0, 10, 10}, {100, 100, 200, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    EXPECT_EQ(PageRegionInWindow(c.region, c.zoom, c.origin), c.expected);
  }
}

// The shift is added to the span: 150 to 180 moved by -80 ends at 100. A span longer than the room
// has its start aligned instead, so 50 to 300 moves by -50.
TEST(FindingPlaceTest, TheLeastMoveShowsASpan) {
  struct Case {
    const char* name;
    int32_t low, high, visible_low, visible_high, shift;
  } cases[] = {
      {"inside", 10, 20, 0, 100, 0},
      {"exactly the visible span", 0, 100, 0, 100, 0},
      {"below the end", 150, 180, 0, 100, -80},
      {"before the start", -40, -10, 0, 100, 40},
      {"longer than the room", 50, 300, 0, 100, -50},
      {"longer and before", -300, 50, 0, 100, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShiftToShow(c.low, c.high, c.visible_low, c.visible_high), c.shift);
  }
}

// The place after the span is tried first: 980 + 300 = 1280 just fits. Otherwise the window ends
// where the span starts, 700 - 300 = 400. With 200 to 1100 both fail, since 1400 exceeds 1280 and
// -100 lies before 0.
TEST(FindingPlaceTest, AWindowGoesBesideASpanWhereThereIsRoom) {
  struct Case {
    const char* name;
    int32_t low, high, length, visible_low, visible_high;
    std::optional<int32_t> at;
  } cases[] = {
      {"after it", 100, 400, 300, 0, 1280, 400},
      {"exactly up to the end", 100, 980, 300, 0, 1280, 980},
      {"before it when after has no room", 700, 1100, 300, 0, 1280, 400},
      {"exactly from the start", 300, 1100, 300, 0, 1280, 0},
      {"neither side", 200, 1100, 300, 0, 1280, std::nullopt},
      {"a span starting before the visible part", -500, 100, 300, 0, 1280, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaceAside(c.low, c.high, c.length, c.visible_low, c.visible_high), c.at);
  }
}

}  // namespace
}  // namespace lumo
