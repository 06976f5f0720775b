/*
 * Checks how the editor fits a picture layer to the page, turns the page by 180 degrees and
 * centres the view when the window is resized. The fit tests work in page pixels and compare whole
 * rectangles, so rounding counts to the pixel. The turn is followed through the layers, the Layer
 * window rows, the undo history and later arrow keys. The resize test runs its cases in turn on
 * one editor, each starting from the view origin the last one left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/commands.h"
#include "tests/editor/editing_fixture.h"

namespace lumo::test {
namespace {

class EditorFitTest : public EditingTest {};

// kWidth and kHeight scale to that side of the 1632 x 2448 page, kPage takes the scale that covers
// both, and kOneToOne keeps the size. The margins agree with (n + 1) / 2 cut towards zero: 2448 -
// 815 = 1633 gives 817, and 1632 - 4901 = -3269 gives -1634.
TEST_F(EditorFitTest, FitModesOnAPortraitPhotoPage) {
  struct Case {
    int width, height;
    FitMode mode;
    Rect expected;
  } cases[] = {
      {1000, 1000, FitMode::kWidth, {0, 408, 1632, 2040}},
      {1000, 1000, FitMode::kHeight, {-407, 0, 2041, 2448}},  // half(-816) = -407
      {1000, 1000, FitMode::kPage, {-407, 0, 2041, 2448}},
      {1000, 1000, FitMode::kOneToOne, {316, 724, 1316, 1724}},
      {1001, 500, FitMode::kWidth, {0, 817, 1632, 1632}},  // s = round(815.18) = 815
      {1001, 500, FitMode::kPage, {-1634, 0, 3267, 2448}},
      {500, 1001, FitMode::kPage, {0, -409, 1632, 2858}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " mode " << int(c.mode));
    host_ = FakeEditorHost();
    Open(0, 0, 1);
    LayerEntry* entry = AddPicture("Template", c.width, c.height, {10, 20, 30, 40});
    ASSERT_NE(entry, nullptr);
    // Turned on by hand so that the check below shows the fit turning it off.
    host_.EnableCommand(command::kRedo, true);
    ASSERT_TRUE(editor().FitSelected(c.mode));
    EXPECT_EQ(entry->layer()->page_rect(), c.expected);
    EXPECT_TRUE(host_.IsEnabled(command::kUndo));
    EXPECT_FALSE(host_.IsEnabled(command::kRedo));
    ASSERT_TRUE(doc().UndoStep().replayed);
    EXPECT_EQ(entry->layer()->page_rect(), (Rect{10, 20, 30, 40}));
  }
}

TEST_F(EditorFitTest, FitRefusedWithoutAPictureLayer) {
  Open(0, 0, 1);
  EXPECT_FALSE(editor().FitSelected(FitMode::kWidth)) << "nothing selected";
  LayerEntry* frame = AddFrame(1, {0, 0, 100, 100});
  // The refused calls below must leave this position unchanged: a refusal records nothing.
  const int distance = history().CurrentDistance();
  for (FitMode mode : {FitMode::kWidth, FitMode::kHeight, FitMode::kPage, FitMode::kOneToOne}) {
    EXPECT_FALSE(editor().FitSelected(mode));
    EXPECT_FALSE(editor().FitLayer(frame, mode));
  }
  EXPECT_EQ(frame->layer()->page_rect(), (Rect{0, 0, 100, 100}));
  EXPECT_EQ(history().CurrentDistance(), distance);

  // A picture layer without pictures has no size to fit.
  auto empty = std::make_unique<PictureLayer>(&memory(), editor().undo_history());
  LayerEntry* bare = doc().AddLayer(std::move(empty), LayerKind::kPicture, {0, 0, 5, 5}, nullptr);
  EXPECT_FALSE(editor().FitLayer(bare, FitMode::kPage));
}

// A quarter turn swaps the sides used for fitting, so 1001 x 500 counts as 500 x 1001. The left is
// (1632 - 500) / 2 = 566 and the top (2448 - 1001) / 2 = 723.5, taken as 724.
TEST_F(EditorFitTest, FitUsesTheDisplayedSizeAfterAQuarterTurn) {
  Open(0, 0, 1);
  LayerEntry* entry = AddPicture("Template", 1001, 500, {0, 0, 1001, 500});
  editor().RotateSelected(QuarterTurn::kClockwise);
  ASSERT_TRUE(editor().FitSelected(FitMode::kOneToOne));
  EXPECT_EQ(entry->layer()->page_rect(), (Rect{566, 724, 1066, 1725}));
}

TEST_F(EditorFitTest, Rotate180TurnsThePageAndUndoTurnsItBack) {
  Open(0, 2, 2);  // sticker 4/2/4 in landscape: 2324 x 1632
  ASSERT_EQ(doc().GetPageSize().width, 2324u);
  LayerEntry* picture = AddPicture("Template", 16, 8, {0, 0, 2324, 1632});
  LayerEntry* frame = AddFrame(1, {1796, 65, 2320, 423});
  // Each edge is measured from the opposite border: left 2324 - 2320 = 4, top 1632 - 423 = 1209,
  // right 2324 - 1796 = 528, bottom 1632 - 65 = 1567.
  const Rect turned{4, 1209, 528, 1567};
  host_.layer_window_model = &layer_rows_;
  layer_rows_.LayerWindowRebuild(doc().first());

  host_.EnableCommand(command::kRedo, true);
  editor().RotatePage180Command();
  EXPECT_EQ(frame->layer()->page_rect(), turned);
  // Rotation counts quarter turns, so 2 is 180 degrees. A picture over the whole page keeps its
  // rectangle and shows the turn here alone.
  EXPECT_EQ(picture->layer()->rotation(), 2);
  EXPECT_EQ(picture->layer()->page_rect(), (Rect{0, 0, 2324, 1632}));
  const int row = layer_rows_.RowOf(frame, LayerRowKind::kFrame);
  ASSERT_GE(row, 0);
  EXPECT_EQ(layer_rows_.rows()[row].left, "4");
  EXPECT_EQ(layer_rows_.rows()[row].top, "1209");
  EXPECT_TRUE(host_.IsEnabled(command::kUndo));
  EXPECT_FALSE(host_.IsEnabled(command::kRedo));
  const UndoRecord* record = history().RecordAt(history().CurrentDistance());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->action, UndoAction::kPageRotated180);
  // One record stands for the whole document, so a single undo step turns back both the frame and
  // the picture.
  EXPECT_EQ(record->layer_kind, kWholeDocument);

  ASSERT_TRUE(doc().UndoStep().replayed);
  EXPECT_EQ(frame->layer()->page_rect(), (Rect{1796, 65, 2320, 423}));
  EXPECT_EQ(picture->layer()->rotation(), 0);
  ASSERT_TRUE(doc().RedoStep().replayed);
  EXPECT_EQ(frame->layer()->page_rect(), turned);
  EXPECT_EQ(picture->layer()->rotation(), 2);
}

TEST_F(EditorFitTest, Rotate180OfAnEmptyPageRecordsNothing) {
  Open(0, 0, 1);
  const int repaints = host_.repaints;
  editor().RotatePage180Command();
  // -1 is the position of an empty history.
  EXPECT_EQ(history().CurrentDistance(), -1);
  EXPECT_EQ(host_.repaints, repaints);
  EXPECT_FALSE(host_.IsEnabled(command::kUndo));
}

TEST_F(EditorFitTest, ArrowKeysAfterRotate180MoveFromTheNewPlace) {
  Open(0, 2, 2);
  LayerEntry* frame = AddFrame(1, {1796, 65, 2320, 423});
  editor().RotatePage180Command();
  ASSERT_EQ(doc().selected(), frame);
  const Rect turned = frame->layer()->view_rect();
  editor().ArrowKey(command::kRightKey);
  editor().ArrowKey(command::kDownKey);
  // The nudge works on the view rectangle, so the page turn has to update that too; otherwise the
  // first arrow key would start from the old place. Each key makes its own record, hence the two
  // undo steps.
  EXPECT_EQ(frame->layer()->view_rect(),
            (Rect{turned.left + 1, turned.top + 1, turned.right + 1, turned.bottom + 1}));
  ASSERT_TRUE(doc().UndoStep().replayed);
  ASSERT_TRUE(doc().UndoStep().replayed);
  EXPECT_EQ(frame->layer()->view_rect(), turned);
}

TEST_F(EditorFitTest, ResizeCentresAndKeepsTheOriginWhenNarrower) {
  Open(0, 0, 1);  // zoom 0.5: a view of 816 x 1224
  ASSERT_EQ(editor().view_origin(), (Rect{0, 0, 816, 1224}));
  // The order matters. The first case centres with (1000 - 816) / 2 = 92 and (1300 - 1224) / 2 =
  // 38; the next two keep one of these values because that side is too small to centre. The last
  // repeats the origin of the case before it.
  struct Case {
    int32_t width, height;
    Rect origin;
  } cases[] = {
      {1000, 1300, {92, 38, 908, 1262}},
      {500, 1300, {92, 38, 908, 1262}},   // narrower: the left stays
      {1001, 1000, {92, 38, 908, 1262}},  // (1001 - 816) / 2 = 92; lower: the top stays
      {2000, 2000, {592, 388, 1408, 1612}},
      {816, 1224, {592, 388, 1408, 1612}},  // exactly the view: nothing to centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    editor().Resize(c.width, c.height);
    EXPECT_EQ(editor().view_origin(), c.origin);
  }
}

}  // namespace
}  // namespace lumo::test
