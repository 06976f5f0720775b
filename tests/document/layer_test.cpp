/*
 * Checks single layers without a document, mainly how page rectangle, view rectangle, outline,
 * zoom and rotation drive one another. Until a zoom is set the two rectangles are independent: a
 * new page leaves the view empty and a new view is ignored. With a zoom, a page change recomputes
 * the view and a view change is written back to the page. Frames stand in for layers in general
 * because they need no picture memory, and the last test adds pictures to check their scaled
 * display copies.
 */
#include "document/layer.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "tests/document/document_fixture.h"

namespace lumo {
namespace {

using test::MemoryTest;

class LayerTest : public MemoryTest {
 protected:
  std::unique_ptr<PictureLayer> NewPicture() {
    return std::make_unique<PictureLayer>(&memory(), nullptr);
  }
};

TEST_F(LayerTest, NewLayersHaveTheirDefaults) {
  auto picture = NewPicture();
  EXPECT_EQ(picture->kind(), LayerKind::kPicture);
  EXPECT_EQ(picture->visibility(), 3);
  EXPECT_FALSE(picture->confined());
  EXPECT_FALSE(picture->locked());
  EXPECT_FALSE(picture->zoom_set());
  EXPECT_EQ(picture->rotation(), 0);
  EXPECT_EQ(picture->page_rect(), Rect{});
  EXPECT_EQ(picture->name(), "");
  EXPECT_EQ(picture->LoadedState(), 0);

  PhotoFrame frame(2, nullptr);
  EXPECT_EQ(frame.kind(), LayerKind::kPhotoFrame);
  EXPECT_EQ(frame.name(), "Shape");
  EXPECT_EQ(frame.visibility(), 1);
  EXPECT_TRUE(frame.confined());
  EXPECT_EQ(frame.line_width(), 1u);
  // The green comes from group 2, passed to the constructor, and is not a fixed default;
  // RegroupingRecolours lists the colour of each group.
  EXPECT_EQ(frame.colour(), (FrameColour{0, 255, 0}));
}

TEST_F(LayerTest, NameIsCutToItsBuffer) {
  PhotoFrame frame(1, nullptr);
  frame.SetName(std::string(70, 'x'));
  EXPECT_EQ(frame.name(), std::string(63, 'x'));
  // The explicit length 9 keeps the embedded null and "tail" in the string. Without it the
  // std::string would already end after "Gold" and the cut would go untested.
  frame.SetName(std::string("Gold\0tail", 9));
  EXPECT_EQ(frame.name(), "Gold");
}

TEST_F(LayerTest, PageRectDrivesTheViewOnlyWithAZoom) {
  PhotoFrame frame(1, nullptr);
  frame.SetPageRect({10, 20, 110, 70});
  EXPECT_EQ(frame.view_rect(), Rect{});

  frame.SetZoom(0.5);
  EXPECT_EQ(frame.view_rect(), (Rect{5, 10, 55, 35}));
  EXPECT_EQ(frame.outline_rect(), frame.view_rect());

  // The page size is unchanged, so this is a move: 13 and 23 halve to 6 and 11 by truncation, and
  // the view stays 50 by 25. Such a move also clears the outline.
  frame.SetPageRect({13, 23, 113, 73});
  EXPECT_EQ(frame.view_rect(), (Rect{6, 11, 56, 36}));
  EXPECT_EQ(frame.outline_rect(), Rect{});

  // Width and height are scaled on their own: 103 * 0.5 gives 51, so the right edge is 6 + 51 =
  // 57, whereas scaling the edge 116 would give 58.
  frame.SetPageRect({13, 23, 116, 80});
  EXPECT_EQ(frame.view_rect(), (Rect{6, 11, 6 + 51, 11 + 28}));

  // A move keeps the view size although the truncated edges would give another one.
  PhotoFrame small(1, nullptr);
  small.SetPageRect({0, 0, 10, 10});
  small.SetZoom(0.25);
  ASSERT_EQ(small.view_rect(), (Rect{0, 0, 2, 2}));
  // The right edge 12 * 0.25 would give 3, but the size did not change, so the view stays 2 wide.
  small.SetPageRect({2, 2, 12, 12});
  EXPECT_EQ(small.view_rect(), (Rect{0, 0, 2, 2}));
}

TEST_F(LayerTest, ViewRectMovesThePageAndKeepsItsSize) {
  PhotoFrame frame(1, nullptr);
  frame.SetPageRect({101, 203, 501, 603});
  frame.SetViewRect({0, 0, 10, 10});
  EXPECT_EQ(frame.page_rect(), (Rect{101, 203, 501, 603})) << "ignored without a zoom";

  frame.SetZoom(0.25);
  const Rect view = frame.view_rect();
  ASSERT_EQ(view, (Rect{25, 50, 125, 150}));
  // The page origin is recomputed from the view: (25 + 7) / 0.25 = 128, not 101 + 28 = 129,
  // because the view had lost the fraction. The page size of 400 is kept.
  frame.SetViewRect({view.left + 7, view.top + 7, view.right + 7, view.bottom + 7});
  EXPECT_EQ(frame.page_rect(), (Rect{128, 228, 528, 628}));
  EXPECT_EQ(frame.outline_rect(), frame.view_rect());

  // A resize adds the view growth divided by the zoom to the old page size.
  frame.SetViewRect({32, 57, 142, 167});
  EXPECT_EQ(frame.page_rect(), (Rect{128, 228, 128 + 400 + 40, 228 + 400 + 40}));
}

struct TurnCase {
  Rect rect;
  uint8_t from;
  uint8_t to;
  Rect expected;
  uint8_t stored;
};

TEST_F(LayerTest, RotationTurnsTheRectanglesAboutTheirCentres) {
  // A 100 by 51 rectangle turned a quarter becomes 51 by 100. Half the difference, 49 / 2
  // truncated to 24, moves left in and top out. A half turn, such as 3 to 1, leaves the rectangle
  // as it is.
  const TurnCase cases[] = {
      {{10, 10, 110, 50}, 0, 1, {40, -20, 80, 80}, 1},
      {{10, 10, 110, 50}, 0, 2, {10, 10, 110, 50}, 2},
      {{0, 0, 100, 51}, 0, 1, {24, -24, 75, 76}, 1},
      {{0, 0, 100, 51}, 3, 1, {0, 0, 100, 51}, 1},
      {{0, 0, 100, 51}, 1, 2, {24, -24, 75, 76}, 2},
      {{10, 10, 110, 50}, 1, 4, {10, 10, 110, 50}, 1},  // refused
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect << " " << int(c.from) << " -> " << int(c.to));
    PhotoFrame frame(1, nullptr);
    // The starting rotation is set while the rectangles are still empty; set after them, it would
    // turn them too.
    frame.SetRotation(c.from);
    frame.SetPageRect(c.rect);
    frame.SetOutlineRect(c.rect);
    EXPECT_EQ(frame.SetRotation(c.to), c.from);
    EXPECT_EQ(frame.rotation(), c.stored);
    EXPECT_EQ(frame.page_rect(), c.expected);
    EXPECT_EQ(frame.outline_rect(), c.expected);
  }
}

TEST_F(LayerTest, FourQuarterTurnsGiveTheOriginal) {
  PhotoFrame frame(1, nullptr);
  frame.SetPageRect({3, 8, 104, 59});
  frame.SetZoom(0.5);
  const Rect page = frame.page_rect(), view = frame.view_rect();
  // Codes run 1, 2, 3, 0, since 4 is refused. Any rounding in one turn has to be taken back by a
  // later one.
  for (int i = 1; i <= 4; ++i) frame.SetRotation(uint8_t(i % 4));
  EXPECT_EQ(frame.page_rect(), page);
  EXPECT_EQ(frame.view_rect(), view);
}

struct LineCase {
  uint32_t line_width;
  double zoom;
  Rect page;
  uint32_t expected;
};

TEST_F(LayerTest, ViewLineWidthFollowsZoomWithinTheFrame) {
  const LineCase cases[] = {
      {6, 0.1, {0, 0, 1000, 1000}, 1},                               // 0.6 raised to 1
      {6, 0.5, {0, 0, 1000, 1000}, 3},  {6, 1.0, {0, 0, 4, 50}, 4},  // at most the narrower side
      {1, 0.25, {0, 0, 1000, 1000}, 1}, {0, 1.0, {0, 0, 100, 100}, 1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line_width << " at " << c.zoom);
    PhotoFrame frame(1, nullptr);
    frame.SetLineWidth(c.line_width);
    frame.SetPageRect(c.page);
    EXPECT_EQ(frame.view_line_width(), 0u) << "no zoom yet";
    frame.SetZoom(c.zoom);
    EXPECT_EQ(frame.view_line_width(), c.expected);
  }
}

TEST_F(LayerTest, RegroupingRecolours) {
  const FrameColour colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255}};
  PhotoFrame frame(1, nullptr);
  for (uint32_t group = 1; group <= 4; ++group) {
    SCOPED_TRACE(group);
    // SetGroup returns the group it replaces, and the frame starts in group 1, so the first pass
    // returns 1 as well.
    EXPECT_EQ(frame.SetGroup(group), group == 1 ? 1u : group - 1);
    EXPECT_EQ(frame.colour(), colours[group - 1]);
  }
  EXPECT_EQ(frame.SetVisibility(0), 1);
  EXPECT_EQ(frame.SetLineWidth(6), 1u);
}

TEST_F(LayerTest, InvalidZoomIsIgnored) {
  PhotoFrame frame(1, nullptr);
  frame.SetPageRect({0, 0, 10, 10});
  // A test for zoom <= 0 alone would let infinity and NaN through.
  for (double zoom : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN()})
    frame.SetZoom(zoom);
  EXPECT_FALSE(frame.zoom_set());
  frame.SetPageRect({-2000000000, -2000000000, 2000000000, 2000000000});
  // 2000000000 * 4 lies outside int32_t, so the view edges are clamped to its limits.
  frame.SetZoom(4.0);
  EXPECT_EQ(frame.view_rect().left, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(frame.view_rect().right, std::numeric_limits<int32_t>::max());
}

// Display copies follow the view size through every geometry change.
TEST_F(LayerTest, PictureLayerKeepsDisplayCopiesAtViewSize) {
  auto layer = NewPicture();
  PlainPicture picture = test::MakePicture(40, 20, 24, [](int x, int, int) { return uint8_t(x); });
  PlainPicture mask = test::MakePicture(40, 20, 8, [](int, int y, int) { return uint8_t(y); });
  ASSERT_TRUE(layer->images().SetLayerPictures(picture.get(), mask.get()));
  EXPECT_EQ(layer->LoadedState(), 3);
  layer->SetPageRect({0, 0, 80, 40});
  layer->SetZoom(0.5);

  auto expect_display = [&](int32_t width, int32_t height) {
    for (const PlainPicture* copy :
         {&layer->images().display_picture(), &layer->images().display_mask()}) {
      ASSERT_FALSE(copy->empty());
      EXPECT_EQ(copy->image().width, width);
      EXPECT_EQ(copy->image().height, height);
    }
  };
  expect_display(40, 20);
  layer->SetViewRect({5, 5, 35, 15});
  expect_display(30, 10);
  // 100 by 60 at zoom 0.5 needs copies of 50 by 30, and the quarter turn below swaps them to 30 by
  // 50, along with the source pictures.
  layer->SetPageRect({0, 0, 100, 60});
  expect_display(50, 30);
  layer->SetRotation(1);
  EXPECT_EQ(layer->view_rect().right - layer->view_rect().left, 30);
  expect_display(30, 50);
  EXPECT_EQ(layer->PictureSize(), (std::pair<int32_t, int32_t>(20, 40)));
}

}  // namespace
}  // namespace lumo
