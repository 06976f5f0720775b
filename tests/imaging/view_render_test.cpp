/*
 * Checks frame drawing, selection geometry, picture copying and area rendering by comparing pixels
 * or points with worked-out answers. The small drawing tests paint a frame on a white 24-bit
 * picture and turn the result into rows of text, so a wrong pixel shows up as a wrong letter. The
 * last test builds its own reference instead: it lays the same items over a whole picture one
 * after another, then expects the banded render to match it for two areas and two thread counts.
 */
#include "imaging/view_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "imaging/compositing.h"
#include "imaging/raster_image.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

// A white view picture, read back as a grid: '.' white, 'R' red, 'K' black, '?' anything else.
PlainPicture WhiteView(int width, int height) {
  PlainPicture view = PlainPicture::Create(width, height, 24);
  FillPicture(view.image(), 255);
  return view;
}

std::vector<std::string> Grid(const RasterImage& view) {
  std::vector<std::string> rows;
  for (int y = 0; y < view.height; ++y) {
    std::string row;
    for (int x = 0; x < view.width; ++x) {
      // Pixels are three bytes in blue, green, red order, so 0, 0, 255 is red. Going through
      // Row(y) keeps any padding at the end of a row out of the text.
      const uint8_t* p = view.Row(y) + x * 3;
      if (p[0] == 255 && p[1] == 255 && p[2] == 255)
        row += '.';
      else if (p[0] == 0 && p[1] == 0 && p[2] == 255)
        row += 'R';
      else if (p[0] == 0 && p[1] == 0 && p[2] == 0)
        row += 'K';
      else
        row += '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// zoom_set has to be true here, since DrawFrameOnView refuses a frame without it, as the "no zoom"
// case below shows.
FrameOnView GroupAFrame(Rect view, uint32_t line_width, bool locked) {
  FrameOnView frame;
  frame.view = view;
  frame.line_width = line_width;
  frame.locked = locked;
  frame.red = 255;
  frame.zoom_set = true;
  return frame;
}

TEST(DrawFrameOnViewTest, UnlockedFrameDrawsItsBorderInItsColour) {
  // The view is two columns wider and one row taller than the frame, so the dots prove that right
  // 20 and bottom 10 are exclusive. With line width 2 the border takes columns 0, 1, 18 and 19 and
  // rows 0, 1, 8 and 9.
  PlainPicture view = WhiteView(22, 11);
  ASSERT_TRUE(DrawFrameOnView(GroupAFrame({0, 0, 20, 10}, 2, false), view.image()));
  std::vector<std::string> expected = {
      "RRRRRRRRRRRRRRRRRRRR..", "RRRRRRRRRRRRRRRRRRRR..", "RR................RR..",
      "RR................RR..", "RR................RR..", "RR................RR..",
      "RR................RR..", "RR................RR..", "RRRRRRRRRRRRRRRRRRRR..",
      "RRRRRRRRRRRRRRRRRRRR..", "......................",
  };
  EXPECT_EQ(Grid(view.image()), expected);
}

TEST(DrawFrameOnViewTest, LockedFrameDrawsABlackBorderAndItsSquare) {
  PlainPicture view = WhiteView(20, 10);
  // Locking makes the border black although the frame's red is 255. The 2 x 2 square sits at
  // columns 9 and 10 but rows 5 and 6, one row lower than the middle rows 4 and 5.
  ASSERT_TRUE(DrawFrameOnView(GroupAFrame({0, 0, 20, 10}, 2, true), view.image()));
  std::vector<std::string> expected = {
      "KKKKKKKKKKKKKKKKKKKK", "KKKKKKKKKKKKKKKKKKKK", "KK................KK",
      "KK................KK", "KK................KK", "KK.......RR.......KK",
      "KK.......RR.......KK", "KK................KK", "KKKKKKKKKKKKKKKKKKKK",
      "KKKKKKKKKKKKKKKKKKKK",
  };
  EXPECT_EQ(Grid(view.image()), expected);
}

TEST(DrawFrameOnViewTest, LockedSquareCarriesAnX) {
  // 50 x 50 with line width 1: c = 10, the square spans columns and rows 20..29 from row 21.
  PlainPicture view = WhiteView(50, 52);
  ASSERT_TRUE(DrawFrameOnView(GroupAFrame({0, 0, 50, 50}, 1, true), view.image()));
  std::vector<std::string> grid = Grid(view.image());
  std::vector<std::string> square;
  // Cuts out rows 20 to 31 and columns 19 to 30, one pixel more than the square on each side, so a
  // square that is too large or out of place breaks the dotted rim.
  for (int y = 20; y <= 31; ++y) square.push_back(grid[size_t(y)].substr(19, 12));
  std::vector<std::string> expected = {
      "............", ".RRRRRRRRRR.", ".RR......RR.", ".R.R....R.R.",
      ".R..R..R..R.", ".R...RR...R.", ".R...RR...R.", ".R..R..R..R.",
      ".R.R....R.R.", ".RR......RR.", ".RRRRRRRRRR.", "............",
  };
  EXPECT_EQ(square, expected);
  EXPECT_EQ(grid[0], std::string(50, 'K'));
  // The frame's last row is 49, so the spare rows below it must stay white.
  EXPECT_EQ(grid[51], std::string(50, '.'));
}

// The border is cut off at the picture's edge, not moved inside it. For left -1 and line width 2
// the border covers columns -1 and 0, so a single column shows, while the right side keeps columns
// 3 and 4. In the last case all four sides fall outside, which still counts as success.
TEST(DrawFrameOnViewTest, BorderIsNarrowedAtThePictureEdges) {
  struct Case {
    const char* name;
    Rect rect;
    std::vector<std::string> expected;
  } cases[] = {
      {"off the top left", {-1, -1, 5, 4}, {"RRRRR.", "R..RR.", "RRRRR.", "RRRRR."}},
      {"off the bottom right", {3, 2, 9, 7}, {"......", "......", "...RRR", "...RRR"}},
      {"covering the picture", {-3, -3, 9, 7}, {"......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainPicture view = WhiteView(6, 4);
    ASSERT_TRUE(DrawFrameOnView(GroupAFrame(c.rect, 2, false), view.image()));
    EXPECT_EQ(Grid(view.image()), c.expected);
  }
}

// Being out of sight is not an error: a well-formed frame outside the picture returns true and
// draws nothing. An empty or reversed rectangle, or a frame without zoom, returns false. The
// "wholly left" case ends at right 0, which is exclusive, so it just misses column 0.
TEST(DrawFrameOnViewTest, RefusalsAndFramesOutsideThePicture) {
  struct Case {
    const char* name;
    Rect rect;
    bool zoom_set;
    bool result;
  } cases[] = {
      {"wholly left", {-20, 0, 0, 10}, true, true},
      {"wholly above", {0, -10, 20, 0}, true, true},
      {"wholly right", {30, 0, 40, 10}, true, true},
      {"wholly below", {0, 12, 20, 20}, true, true},
      {"empty height", {0, 5, 20, 5}, true, false},
      {"reversed width", {20, 0, 0, 10}, true, false},
      {"no zoom", {0, 0, 20, 10}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainPicture view = WhiteView(30, 12);
    // Locked, so that a stray square would be noticed as well as a stray border.
    FrameOnView frame = GroupAFrame(c.rect, 2, true);
    frame.zoom_set = c.zoom_set;
    EXPECT_EQ(DrawFrameOnView(frame, view.image()), c.result);
    EXPECT_EQ(Grid(view.image()), Grid(WhiteView(30, 12).image()));
  }
  EXPECT_FALSE(DrawFrameOnView(GroupAFrame({0, 0, 2, 2}, 1, false), RasterImage()));
  // Drawing needs a 24-bit picture; one with 8 bits per pixel is refused, like the empty image
  // above.
  PlainPicture grey = PlainPicture::Create(4, 4, 8);
  EXPECT_FALSE(DrawFrameOnView(GroupAFrame({0, 0, 2, 2}, 1, false), grey.image()));
}

TEST(SelectionFrameTest, OutlineAndGripsInDrawingOrder) {
  // The first argument shifts the rectangle, and its right and bottom become the last pixel
  // inside: 110 + 5 - 1 = 114 and 70 + 5 - 1 = 74. The outline repeats its first point to close
  // itself.
  SelectionFrame frame = SelectionFrameGeometry({5, 5}, {10, 20, 110, 70});
  std::array<ViewPoint, 5> outline = {ViewPoint{15, 25}, ViewPoint{114, 25}, ViewPoint{114, 74},
                                      ViewPoint{15, 74}, ViewPoint{15, 25}};
  // Corners come first, then the middles of the top, bottom, left and right sides. Middles round
  // down: (15 + 114) / 2 gives 64 and (25 + 74) / 2 gives 49.
  std::array<ViewPoint, 8> grips = {ViewPoint{15, 25},  ViewPoint{114, 25}, ViewPoint{15, 74},
                                    ViewPoint{114, 74}, ViewPoint{64, 25},  ViewPoint{64, 74},
                                    ViewPoint{15, 49},  ViewPoint{114, 49}};
  EXPECT_EQ(frame.outline, outline);
  EXPECT_EQ(frame.grips, grips);
  // Grip 5 is the bottom middle at (64, 74), and its outline reaches 5 pixels from there in each
  // direction.
  std::array<ViewPoint, 5> grip = {ViewPoint{59, 69}, ViewPoint{69, 69}, ViewPoint{69, 79},
                                   ViewPoint{59, 79}, ViewPoint{59, 69}};
  EXPECT_EQ(frame.GripOutline(5), grip);
}

TEST(ViewPictureTest, ZoomedSizesTruncate) {
  EXPECT_EQ(ZoomedSize(2448, 1632, 0.25), std::pair(612, 408));
  // 1632 x 0.3 is 489.6 and becomes 489; rounding to nearest would give 490.
  EXPECT_EQ(ZoomedSize(1632, 2448, 0.3), std::pair(489, 734));
  EXPECT_EQ(ZoomedSize(100, 100, 0.0), std::pair(0, 0));
  EXPECT_EQ(PlainPicture::Create(612, 408, 24).image().stride, 1836);
}

TEST(ViewPictureTest, BackgroundIsCopiedOnlyOntoTheSameLayout) {
  PlainPicture background = WhiteView(5, 3);
  PlainPicture view = PlainPicture::Create(5, 3, 24);
  EXPECT_TRUE(CopySameLayout(background.image(), view.image()));
  EXPECT_TRUE(test::SamePixels(view.image(), background.image()));
  PlainPicture other = PlainPicture::Create(5, 4, 24);
  // Same size and depth as the background, but with rows of 20 bytes, so the row length alone must
  // cause the refusal.
  PlainPicture padded = PlainPicture::CreateWithStride(5, 3, 24, 20);
  EXPECT_FALSE(CopySameLayout(background.image(), other.image()));
  EXPECT_FALSE(CopySameLayout(background.image(), padded.image()));
  // The background is white, so a 0 here shows that the refused copy wrote nothing to this row.
  EXPECT_EQ(padded.Row(2)[0], 0);
}

// The render draws bands of rows, on several threads for a large area; each pixel must be the one
// that laying every item over the whole view in turn gives, inside the area, and untouched outside.
using test::MakePicture;
using test::SamePixels;

TEST(RenderViewAreaTest, BandsAndThreadsGiveThePixelsOfDrawingEachItemInTurn) {
  constexpr int kWidth = 700, kHeight = 600;  // over a megabyte: the threaded case
  auto level = [](int x, int y, int c) { return uint8_t(x * 3 + y * 5 + c * 70); };
  PlainPicture background = MakePicture(kWidth, kHeight, 24, level);
  PlainPicture art =
      MakePicture(650, 590, 24, [](int x, int y, int c) { return uint8_t(x ^ (y + c)); });
  PlainPicture soft = MakePicture(650, 590, 8, [](int x, int y, int) { return uint8_t(x + y); });
  PlainPicture grey = MakePicture(300, 200, 8, [](int x, int, int) { return uint8_t(x); });
  FrameOnView frame;
  frame.view = {-20, 100, 400, 560};
  frame.line_width = 7;
  frame.locked = true;
  frame.red = 200;
  frame.zoom_set = true;
  // The order matters because the items overlap and later ones go on top. The first layer sticks
  // out above the view, the second past its right and bottom edges, and the frame past its left
  // edge, so clipping is tested together with the bands.
  const std::vector<ViewItem> items = {ViewLayer{art.get(), soft.get(), {30, -40, 680, 550}},
                                       ViewLayer{grey.get(), nullptr, {500, 450, 800, 650}}, frame,
                                       ViewLayer{nullptr, grey.get(), {10, 10, 310, 210}}};
  // Drawn on a copy, because the untouched background is needed again for the renders below.
  PlainPicture whole = PlainPicture::CopyOf(background.image());
  for (const ViewItem& item : items) {
    if (const ViewLayer* layer = std::get_if<ViewLayer>(&item))
      ASSERT_TRUE(DrawViewLayer(*layer, whole.image()));
    else
      ASSERT_TRUE(DrawFrameOnView(std::get<FrameOnView>(item), whole.image()));
  }
  // The second area starts left of the view, so what remains is columns 0 to 479 and rows 33 to
  // 589.
  for (const Rect area : {Rect{0, 0, kWidth, kHeight}, Rect{-5, 33, 480, 590}}) {
    // The value 9 marks pixels the render must not touch. The view below starts with the same
    // fill, so a write outside the area makes the two differ.
    PlainPicture expected = MakePicture(kWidth, kHeight, 24, [](int, int, int) { return 9; });
    const ViewRegion inside = RegionOfView(expected.image(), area);
    const ViewRegion drawn = RegionOfView(whole.image(), area);
    // Both regions are cut from pictures of the same size with the same area, so their rows line
    // up and can be copied one by one.
    for (int y = 0; y < inside.pixels.height; ++y)
      std::memcpy(inside.pixels.Row(y), drawn.pixels.Row(y), size_t(inside.pixels.width) * 3);
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(testing::Message()
                   << "area " << area.left << "," << area.top << " threads " << threads);
      SetViewRenderThreads(threads);
      PlainPicture view = MakePicture(kWidth, kHeight, 24, [](int, int, int) { return 9; });
      RenderViewArea(view.image(), &background.image(), area, items);
      EXPECT_TRUE(SamePixels(view.image(), expected.image()));
    }
  }
  // The thread count outlives this test's pictures, so it is left at 4 whatever the loop set last.
  SetViewRenderThreads(4);
}

}  // namespace
}  // namespace lumo
