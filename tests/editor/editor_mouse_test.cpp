/*
 * Plays mouse buttons, mouse moves, arrow keys and context menus to the editor and checks hit
 * testing, cursors, dragging, resizing, grouping, rotation and deletion. Most tests open the page
 * at zoom one, where view and page pixels are the same size; one runs at a half to catch rounding.
 * A drag begins with a hit test that selects a layer and picks a handle, goes on as outlines while
 * the mouse moves, and changes the layer on release. Menu answers must be queued in host_ before
 * the right click that uses them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/commands.h"
#include "tests/editor/editing_fixture.h"

namespace lumo::test {
namespace {

using Path = std::vector<std::pair<int32_t, int32_t>>;

class EditorMouseTest : public EditingTest {};

// A handle square reaches from 5 pixels before its point up to, but not including, 5 pixels after
// it. The body leaves out its right and bottom edges in the same way, so (300, 250) hits nothing
// while (300, 200) hits the corner square.
TEST_F(EditorMouseTest, HandleSquaresInTheirOrder) {
  OpenAtZoomOne();
  LayerEntry* big = AddFrame(1, {100, 200, 300, 400});
  using editing::HitCode;
  struct Case {
    int32_t x, y;
    HitCode code;
    CursorShape cursor;
  };
  // Where the code is kNothing the cursor column is not used, since the loop then expects the
  // cursor to be untouched.
  const Case big_cases[] = {
      {95, 200, HitCode::kTopLeft, kCursorDiagonalDown},   // x = L - 5 is inside the square
      {105, 200, HitCode::kBody, kCursorMove},             // x = L + 5 is not: the body
      {94, 200, HitCode::kNothing, kCursorMove},           // left of the square and the body
      {100, 195, HitCode::kTopLeft, kCursorDiagonalDown},  // y = T - 5
      {200, 196, HitCode::kTop, kCursorVertical},
      {300, 200, HitCode::kTopRight, kCursorDiagonalUp},
      {100, 300, HitCode::kLeft, kCursorHorizontal},
      {304, 300, HitCode::kRight, kCursorHorizontal},
      {100, 400, HitCode::kBottomLeft, kCursorDiagonalUp},
      {200, 404, HitCode::kBottom, kCursorVertical},
      {300, 400, HitCode::kBottomRight, kCursorDiagonalDown},
      {305, 400, HitCode::kNothing, kCursorDiagonalDown},  // x = R + 5 is outside
      {300, 250, HitCode::kNothing, kCursorMove},  // on the right edge between squares: outside
      {250, 400, HitCode::kNothing, kCursorMove},  // on the bottom edge likewise
  };
  for (const Case& c : big_cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    // Selected again for each point, because a miss clears the selection and handles count for the
    // selected layer.
    ASSERT_TRUE(doc().SelectEntry(big));
    // A value no real shape has, so that a cursor left alone can be told from one that was set.
    host_.cursor = CursorShape(-1);
    MouseEvent at = At(c.x, c.y);
    EXPECT_EQ(editor().HitTest(at.x, at.y, MouseButton::kLeft), c.code);
    EXPECT_EQ(host_.cursor, c.code == HitCode::kNothing ? CursorShape(-1) : c.cursor);
    EXPECT_EQ(doc().selected(), c.code == HitCode::kNothing ? nullptr : big);
  }

  // On a 6 x 6 frame the squares overlap: the first in the order wins.
  LayerEntry* tiny = AddFrame(2, {1000, 1000, 1006, 1006});
  // The order shows in the overlaps. (1006, 1001) lies in the top and top right squares and gives
  // top; (1006, 1006) lies in right, bottom and bottom right and gives right; (1001, 1009) lies in
  // bottom left, bottom and bottom right and gives bottom left. The cursor column is filler here
  // and is not compared.
  const Case tiny_cases[] = {
      {1001, 1001, HitCode::kTopLeft, kCursorArrow},
      {1004, 1001, HitCode::kTopLeft, kCursorArrow},
      {1006, 1001, HitCode::kTop, kCursorArrow},
      {1006, 1006, HitCode::kRight, kCursorArrow},
      {1001, 1009, HitCode::kBottomLeft, kCursorArrow},
      {1010, 1010, HitCode::kBottomRight, kCursorArrow},
  };
  for (const Case& c : tiny_cases) {
    SCOPED_TRACE(testing::Message() << "tiny (" << c.x << ", " << c.y << ")");
    ASSERT_TRUE(doc().SelectEntry(tiny));
    MouseEvent at = At(c.x, c.y);
    EXPECT_EQ(editor().HitTest(at.x, at.y, MouseButton::kLeft), c.code);
  }
}

// The three layers lie over each other at (150, 150), with the hidden frame on top. It is passed
// over by both buttons, while the locked frame below it is passed over by the left button only.
TEST_F(EditorMouseTest, LockedAndHiddenLayersInTheWalk) {
  OpenAtZoomOne();
  LayerEntry* below = AddPicture("Template", 8, 8, {0, 0, 800, 800});
  LayerEntry* locked = AddFrame(1, {100, 100, 300, 300}, LayerLock::kLocked);
  LayerEntry* hidden = AddFrame(2, {100, 100, 300, 300});
  hidden->layer()->SetVisibility(0);
  MouseEvent at = At(150, 150);

  ASSERT_TRUE(doc().SelectEntry(nullptr));
  EXPECT_EQ(editor().HitTest(at.x, at.y, MouseButton::kLeft), editing::kHitBody);
  EXPECT_EQ(doc().selected(), below) << "a left click passes over the locked frame";
  EXPECT_TRUE(host_.IsEnabled(command::kFitWidth));
  EXPECT_EQ(host_.status[1], "\tTemplate & Mask");

  EXPECT_EQ(editor().HitTest(at.x, at.y, MouseButton::kRight), editing::kHitBody);
  EXPECT_EQ(doc().selected(), locked) << "a right click picks it";
  EXPECT_FALSE(host_.IsEnabled(command::kFitWidth));
  EXPECT_EQ(host_.status[1], "\tGroup A");

  // Selected but locked: its handles do not count.
  MouseEvent corner = At(100, 100);
  // The point is the top left corner of the locked frame, which the right click has just selected.
  // The click goes through to the picture below and reports its body, not a handle.
  EXPECT_EQ(editor().HitTest(corner.x, corner.y, MouseButton::kLeft), editing::kHitBody);
  EXPECT_EQ(doc().selected(), below);

  MouseEvent outside = At(900, 900);
  // A miss also drops the selection, and with it the fit command and both status texts.
  EXPECT_EQ(editor().HitTest(outside.x, outside.y, MouseButton::kLeft), editing::kHitNothing);
  EXPECT_EQ(doc().selected(), nullptr);
  EXPECT_FALSE(host_.IsEnabled(command::kFitWidth));
  EXPECT_EQ(host_.status[1], "");
  EXPECT_EQ(host_.status[2], "");
}

TEST_F(EditorMouseTest, HoverSetsTheCursorOfTheSelectedLayer) {
  OpenAtZoomOne();
  AddFrame(1, {100, 100, 300, 200});
  // The order matters: each point outside the frame expects the cursor set by the point before it.
  // The corner at (300, 200) shows that the handle reaches past the frame's own edge.
  struct Case {
    int32_t x, y;
    CursorShape cursor;
  } cases[] = {{100, 150, kCursorHorizontal},
               {150, 150, kCursorMove},
               {500, 500, kCursorMove},
               {300, 200, kCursorDiagonalDown},
               {600, 600, kCursorDiagonalDown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    // With the button up a move merely updates the cursor and starts no drag.
    editor().MouseMove(At(c.x, c.y, LeftButton::kUp));
    EXPECT_EQ(host_.cursor, c.cursor) << "outside the layer the cursor stays";
  }
}

// One drag in view pixels at zoom one. The first point of the path is where the button goes down,
// the others are moves.
struct DragCase {
  const char* name;
  // Frames are kept inside the page, while pictures may be moved or stretched beyond it.
  bool frame;  // a confined photo frame, else a picture layer
  Rect start;
  Path path;
  Rect expected;
};

class EditorDragTest : public EditingTest, public testing::WithParamInterface<DragCase> {};

TEST_P(EditorDragTest, LimitsAndStoredPosition) {
  const DragCase& c = GetParam();
  OpenAtZoomOne();
  LayerEntry* entry = c.frame ? AddFrame(1, c.start) : AddPicture("Template", 8, 8, c.start);
  ASSERT_NE(entry, nullptr);
  Drag(c.path);
  EXPECT_EQ(entry->layer()->view_rect(), c.expected);
  // The release ends the drag, so no handle remains in use for the next move.
  EXPECT_EQ(editor().drag_code(), editing::kHitNothing);
}

// A side stops at 22 pixels, so a left edge dragged towards a right edge at 200 ends at 178.
// Frames also stop at the 1632 x 2448 page: a move is cut so the size stays, as in 1632 - 100 =
// 1532, while a resize cuts the edge. In "FrameBorderCutThenBack" the cut move to 20 leaves the
// stored position at 50, so going on to 55 moves the frame by 5, not by 35.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorDragTest,
    testing::Values(
        DragCase{"LeftStopsAt22",
                 true,
                 {100, 100, 200, 200},
                 {{100, 150}, {190, 150}},
                 {178, 100, 200, 200}},
        // The stored position stayed where the limit stopped the edge.
        DragCase{"LeftBackFromTheStop",
                 true,
                 {100, 100, 200, 200},
                 {{100, 150}, {190, 150}, {170, 150}},
                 {170, 100, 200, 200}},
        DragCase{"TopStopsAt22",
                 true,
                 {100, 100, 200, 200},
                 {{150, 100}, {150, 300}},
                 {100, 178, 200, 200}},
        DragCase{"RightStopsAt22",
                 false,
                 {100, 100, 200, 200},
                 {{200, 150}, {0, 150}},
                 {100, 100, 122, 200}},
        DragCase{"BottomStopsAt22",
                 false,
                 {100, 100, 200, 200},
                 {{150, 200}, {150, 0}},
                 {100, 100, 200, 122}},
        DragCase{"FrameAtLeftBorderStays",
                 true,
                 {0, 100, 100, 200},
                 {{50, 150}, {20, 150}},
                 {0, 100, 100, 200}},
        DragCase{"FrameBorderCutThenBack",
                 true,
                 {0, 100, 100, 200},
                 {{50, 150}, {20, 150}, {55, 150}},
                 {5, 100, 105, 200}},
        DragCase{"TemplateLeavesThePage",
                 false,
                 {0, 100, 100, 200},
                 {{50, 150}, {20, 150}},
                 {-30, 100, 70, 200}},
        DragCase{"FrameMoveCutAtBottomRight",
                 true,
                 {1500, 2400, 1600, 2440},
                 {{1550, 2420}, {1650, 2460}},
                 {1532, 2408, 1632, 2448}},
        DragCase{"FrameRightEdgeAtPage",
                 true,
                 {1500, 100, 1600, 200},
                 {{1600, 150}, {1700, 150}},
                 {1500, 100, 1632, 200}},
        DragCase{"FrameCornerBothLimits",
                 true,
                 {0, 0, 100, 100},
                 {{0, 0}, {-50, 90}},
                 {0, 78, 100, 100}},
        DragCase{"TemplateCornerFree",
                 false,
                 {0, 0, 100, 100},
                 {{0, 0}, {-50, -40}},
                 {-50, -40, 100, 100}},
        DragCase{
            "ClickWithoutMove", true, {100, 100, 200, 200}, {{150, 150}}, {100, 100, 200, 200}}),
    [](const testing::TestParamInfo<DragCase>& param_info) {
      // The case name becomes part of the test's name, where GoogleTest allows letters and digits
      // but no spaces, and it must be unique in the suite.
      return std::string(param_info.param.name);
    });

// One corner drag with Shift held. The start shapes are mostly 2:1, which makes the derived side
// easy to work out by hand.
struct RatioCase {
  const char* name;
  Rect start;
  Path path;
  Rect expected;
  // False where the drag ends with the rectangle it began with; the check of the undo record is
  // then skipped.
  bool changed = true;
};

class EditorRatioTest : public EditingTest, public testing::WithParamInterface<RatioCase> {};

// With Shift held, the side that grew more leads and the other is derived from the frame's ratio.
// The drag acts on the one frame, unlike a plain resize, which carries the frames of the same
// group along.
TEST_P(EditorRatioTest, ShiftKeepsTheRatio) {
  const RatioCase& c = GetParam();
  OpenAtZoomOne();
  LayerEntry* entry = AddFrame(1, c.start);
  // A second frame of the group: the ratio lock must not resize it.
  LayerEntry* mate = AddFrame(1, {1000, 1000, 1100, 1100});
  // The second frame was added last, so the first is selected explicitly to have its handles
  // count.
  ASSERT_TRUE(doc().SelectEntry(entry));
  Drag(c.path, ShiftKey::kDown);
  EXPECT_EQ(entry->layer()->view_rect(), c.expected);
  EXPECT_EQ(mate->layer()->view_rect(), (Rect{1000, 1000, 1100, 1100}));
  if (!c.changed) return;
  const UndoRecord* record = history().RecordAt(history().CurrentDistance());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->action, UndoAction::kViewRectChanged);
}

// On a 200 x 100 frame, growth of 40 by 10 lets the width lead: 240 x 120. On the border the limit
// wins and the ratio is worked back: from a top of 2300 a height of 150 would end at 2450, so it
// becomes 148 and the width 296. "LeftBorderRecomputesHeight" is cut to a width of 220, which
// gives a height of 110 and a top of 90. In "StoredAtTheCorner" the press is 2 pixels short of the
// corner, yet the last move puts the right edge exactly under the mouse at 350.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorRatioTest,
    testing::Values(
        RatioCase{"BottomRightWidthLeads",
                  {100, 100, 300, 200},
                  {{300, 200}, {340, 210}},
                  {100, 100, 340, 220}},
        // Equal growth: the horizontal edge follows the mouse.
        RatioCase{
            "TieHeightLeads", {100, 100, 300, 200}, {{300, 200}, {310, 210}}, {100, 100, 320, 210}},
        RatioCase{
            "TopLeftWidthLeads", {100, 100, 300, 200}, {{100, 100}, {60, 95}}, {60, 80, 300, 200}},
        RatioCase{"TopRightHeightLeads",
                  {100, 100, 300, 200},
                  {{300, 100}, {302, 80}},
                  {100, 80, 340, 200}},
        // The derived bottom would pass the page: it sits on the border and the width follows.
        RatioCase{"BorderRecomputesWidth",
                  {100, 2300, 300, 2400},
                  {{300, 2400}, {400, 2400}},
                  {100, 2300, 396, 2448}},
        // Shrinking stops where the derived side would pass the minimum: 44 x 22, not 22 x 11.
        RatioCase{"DerivedSideKeepsTheMinimum",
                  {100, 100, 300, 200},
                  {{300, 200}, {122, 20}},
                  {100, 100, 144, 122}},
        // A long thin frame pulled in keeps its 22 rows, and so its width.
        RatioCase{"ThinFrameKeepsItsHeight",
                  {0, 100, 1600, 122},
                  {{1600, 122}, {1590, 111}, {30, -1878}},
                  {0, 100, 1600, 122},
                  false},
        // The derived left would pass the page: it sits on the border and the height follows.
        RatioCase{"LeftBorderRecomputesHeight",
                  {20, 100, 220, 200},
                  {{20, 100}, {15, 40}},
                  {0, 90, 220, 200}},
        // The derived top likewise, and the width follows.
        RatioCase{"TopBorderRecomputesWidth",
                  {100, 20, 300, 120},
                  {{100, 20}, {40, 15}},
                  {60, 0, 300, 120}},
        // The next move is measured from the corner's new place.
        RatioCase{"StoredAtTheCorner",
                  {100, 100, 300, 200},
                  {{298, 198}, {340, 210}, {350, 210}},
                  {100, 100, 350, 225}}),
    [](const testing::TestParamInfo<RatioCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Dragging the right edge from 200 to 300 is a factor of 1.5, which the other frame of the group
// gets on release: 100 wide becomes 150, while its position and height stay. The frame of group 2
// is untouched.
TEST_F(EditorMouseTest, GroupResizeFollowsOnRelease) {
  OpenAtZoomOne();
  LayerEntry* second = AddFrame(1, {400, 600, 500, 650});
  LayerEntry* first = AddFrame(1, {0, 0, 200, 100});
  LayerEntry* other_group = AddFrame(2, {800, 800, 900, 900});
  host_.layer_window_model = &layer_rows_;
  layer_rows_.LayerWindowRebuild(doc().first());
  ASSERT_TRUE(doc().SelectEntry(first));
  editor().LeftButtonDown(At(200, 50));
  editor().MouseMove(At(300, 50));
  // The pending outline of the other frame is drawn while its rectangle stays.
  EXPECT_NE(std::find(host_.outlines.begin(), host_.outlines.end(), InWindow({400, 600, 550, 650})),
            host_.outlines.end());
  // The move has changed nothing but the outline so far; the rectangle follows on release.
  EXPECT_EQ(second->layer()->view_rect(), (Rect{400, 600, 500, 650}));
  editor().LeftButtonUp(At(300, 50));

  EXPECT_EQ(first->layer()->view_rect(), (Rect{0, 0, 300, 100}));
  EXPECT_EQ(second->layer()->view_rect(), (Rect{400, 600, 550, 650}));
  EXPECT_EQ(other_group->layer()->view_rect(), (Rect{800, 800, 900, 900}));
  const int row = layer_rows_.RowOf(second, LayerRowKind::kFrame);
  ASSERT_GE(row, 0);
  EXPECT_EQ(layer_rows_.rows()[row].width, "150") << "the row shows the new size";
  EXPECT_TRUE(OutlinesOnScreen({InWindow({0, 0, 200, 100})}).empty());
  EXPECT_TRUE(host_.IsEnabled(command::kUndo));
  EXPECT_FALSE(host_.IsEnabled(command::kRedo));

  // Both frames come back with one step, so the group resize has to stay a single undo step.
  ASSERT_TRUE(doc().UndoStep().replayed);
  EXPECT_EQ(first->layer()->view_rect(), (Rect{0, 0, 200, 100}));
  EXPECT_EQ(second->layer()->view_rect(), (Rect{400, 600, 500, 650}));
}

TEST_F(EditorMouseTest, GroupResizeRefusedPastThePage) {
  OpenAtZoomOne();
  LayerEntry* second = AddFrame(1, {1500, 600, 1600, 650});
  LayerEntry* first = AddFrame(1, {0, 0, 200, 100});
  // 240 wide carries the second to 120 (ends at 1620); 300 would end it at 1650 > 1632.
  Drag({{200, 50}, {240, 50}, {300, 50}, {320, 50}});
  // The refusal holds for both frames together: the dragged one also stops at 240, although it had
  // room to grow.
  EXPECT_EQ(first->layer()->view_rect(), (Rect{0, 0, 240, 100}));
  EXPECT_EQ(second->layer()->view_rect(), (Rect{1500, 600, 1620, 650}));

  // Back from a refused move: the stored position stayed at the last accepted one.
  Drag({{240, 50}, {300, 50}, {230, 50}});
  // Measured from the stored 240, the mouse at 230 means 10 narrower. Had the refused 300 been
  // stored, the frame would have shrunk by 70 to 170.
  EXPECT_EQ(first->layer()->view_rect(), (Rect{0, 0, 230, 100}));
}

// A move that arrives with the button up means the release was missed. The drag is then given up:
// the layer keeps its rectangle, the outline goes back to it and nothing is recorded.
TEST_F(EditorMouseTest, AbandonedDragLeavesNoRecordAndNoOutline) {
  OpenAtZoomOne();
  LayerEntry* entry = AddFrame(1, {100, 100, 200, 200});
  const int distance = history().CurrentDistance();
  const Rect painted = InWindow({100, 100, 200, 200});
  editor().LeftButtonDown(At(200, 200));
  editor().MouseMove(At(250, 230));
  editor().MouseMove(At(260, 240));
  // Taken after the drag's own moves, so the later check sees just the repaint made by giving up.
  const int repaints = host_.repaints;
  editor().MouseMove(At(270, 250, LeftButton::kUp));
  EXPECT_EQ(editor().drag_code(), editing::kHitNothing);
  EXPECT_EQ(history().CurrentDistance(), distance);
  EXPECT_EQ(entry->layer()->view_rect(), (Rect{100, 100, 200, 200}));
  EXPECT_EQ(entry->layer()->outline_rect(), (Rect{100, 100, 200, 200}));
  EXPECT_TRUE(OutlinesOnScreen({painted}).empty()) << "every outline drawn was erased";
  EXPECT_GT(host_.repaints, repaints) << "the handles come back with the paint";
  // A release that comes late must find no drag to finish, or it would record a change after all.
  editor().LeftButtonUp(At(270, 250, LeftButton::kUp));
  EXPECT_EQ(history().CurrentDistance(), distance);
}

// The layer moves by the whole way of the mouse, 150 to 190 and 150 to 175, which is 40 right and
// 25 down. The two moves make one record, so one undo step returns to the start.
TEST_F(EditorMouseTest, UndoAfterAMovePutsItBack) {
  OpenAtZoomOne();
  LayerEntry* entry = AddPicture("Template", 8, 8, {100, 100, 300, 300});
  Drag({{150, 150}, {170, 160}, {190, 175}});
  EXPECT_EQ(entry->layer()->view_rect(), (Rect{140, 125, 340, 325}));
  EXPECT_TRUE(OutlinesOnScreen({InWindow({100, 100, 300, 300})}).empty());
  const UndoRecord* record = history().RecordAt(history().CurrentDistance());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->action, UndoAction::kViewRectChanged);
  ASSERT_TRUE(doc().UndoStep().replayed);
  EXPECT_EQ(entry->layer()->view_rect(), (Rect{100, 100, 300, 300}));
  EXPECT_EQ(entry->layer()->page_rect(), (Rect{100, 100, 300, 300}));
}

// At a zoom below 1 a page rectangle derived back from a view rectangle can land up to 1 / zoom
// pixels off; undo and redo put back the page rectangles themselves.
TEST_F(EditorMouseTest, UndoAndRedoAtAReducedZoomRestoreThePageRectangleExactly) {
  // The 1632 x 2448 page at one half is 816 x 1224, plus a margin of 20 by 60.
  host_.area = {836, 1284};  // zoom 0.5
  Open(0, 0, 1);
  // A window larger than the view moves the view origin away from zero, so the page rectangles are
  // tested with an offset as well.
  editor().Resize(1000, 1400);
  // Odd page coordinates are chosen on purpose. At one half, 101 falls on 50.5, and doubling a
  // whole view coordinate gives 100 or 102 but not 101.
  LayerEntry* picture = AddPicture("Template", 8, 8, {101, 203, 501, 603});
  LayerEntry* frame = AddFrame(1, {301, 701, 701, 1101});
  LayerEntry* mate = AddFrame(1, {901, 1501, 1301, 1701});
  // An empty path means an arrow key instead of a drag.
  struct Step {
    const char* name;
    LayerEntry* entry;
    std::vector<std::pair<int32_t, int32_t>> path;  // view coordinates
  } steps[] = {
      {"move", picture, {{100, 150}, {113, 161}, {120, 170}}},
      {"group resize", frame, {{350, 450}, {371, 450}}},
      {"nudge", frame, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const Rect page = step.entry->layer()->page_rect();
    // The mate is followed in each step: the group resize has to restore it too, and the other
    // steps must leave it alone.
    const Rect mate_page = mate->layer()->page_rect();
    ASSERT_TRUE(doc().SelectEntry(step.entry));
    if (step.path.empty())
      editor().ArrowKey(command::kRightKey);
    else
      Drag(step.path);
    const Rect moved = step.entry->layer()->page_rect();
    const Rect mate_moved = mate->layer()->page_rect();
    // Without a real change the undo and redo checks below would pass for nothing.
    ASSERT_NE(moved, page);
    ASSERT_TRUE(doc().UndoStep().replayed);
    EXPECT_EQ(step.entry->layer()->page_rect(), page);
    EXPECT_EQ(mate->layer()->page_rect(), mate_page);
    ASSERT_TRUE(doc().RedoStep().replayed);
    EXPECT_EQ(step.entry->layer()->page_rect(), moved);
    EXPECT_EQ(mate->layer()->page_rect(), mate_moved);
  }
}

TEST_F(EditorMouseTest, ArrowKeysNudgeAndFramesStayInside) {
  OpenAtZoomOne();
  LayerEntry* frame = AddFrame(1, {0, 100, 100, 200});
  // The cases build on each other, each key starting from where the last one left the frame.
  struct Case {
    int key;
    Rect expected;
  } cases[] = {
      {command::kLeftKey, {0, 100, 100, 200}},  // would leave the page
      {command::kRightKey, {1, 100, 101, 200}}, {command::kDownKey, {1, 101, 101, 201}},
      {command::kUpKey, {1, 100, 101, 200}},    {command::kLeftKey, {0, 100, 100, 200}},
  };
  int records = history().CurrentDistance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Rect before = frame->layer()->view_rect();
    editor().ArrowKey(c.key);
    EXPECT_EQ(frame->layer()->view_rect(), c.expected);
    // A nudge that would leave the page changes nothing and must not add a record, so the expected
    // count grows only when the rectangle does change.
    if (!(before == c.expected)) ++records;
    EXPECT_EQ(history().CurrentDistance(), records);
  }
  LayerEntry* picture = AddPicture("Template", 8, 8, {0, 0, 50, 50});
  ASSERT_EQ(doc().selected(), picture);
  editor().ArrowKey(command::kLeftKey);
  // A picture layer is not confined, so the same key that the frame refused at the border takes it
  // to -1.
  EXPECT_EQ(picture->layer()->view_rect(), (Rect{-1, 0, 49, 50}));

  // Ignored during a drag.
  editor().LeftButtonDown(At(20, 20));
  // The button is still down from the line above, and a nudge in mid-drag would shift the layer
  // under the drag.
  editor().ArrowKey(command::kRightKey);
  EXPECT_EQ(picture->layer()->view_rect(), (Rect{-1, 0, 49, 50}));
}

// The frame tables' short names.
constexpr LayerLock kUnlocked = LayerLock::kUnlocked;
constexpr LayerLock kLocked = LayerLock::kLocked;

// Frames are given as pairs of group and lock, in the order they are added. The commands are
// listed in menu order, which the test compares as well.
struct MenuCase {
  const char* name;
  int32_t printer;
  std::vector<std::pair<uint32_t, LayerLock>> frames;  // the last one is clicked
  std::vector<int> commands;
};

class EditorMenuTest : public EditingTest, public testing::WithParamInterface<MenuCase> {};

TEST_P(EditorMenuTest, FrameMenu) {
  const MenuCase& c = GetParam();
  OpenAtZoomOne(c.printer);
  int32_t x = 0;
  // The frames stand side by side, 100 wide and 200 apart, so none hides another.
  for (auto [group, lock] : c.frames) {
    AddFrame(group, {x, 0, x + 100, 100}, lock);
    x += 200;
  }
  // After the loop x is 200 past the left of the last frame, so x - 150 is that frame's middle:
  // with two frames 400 - 150 = 250, inside 200 to 300.
  editor().RightButtonDown(At(x - 150, 50));
  ASSERT_EQ(host_.menus.size(), 1u);
  std::vector<int> commands;
  for (const MenuItem& item : host_.menus[0]) commands.push_back(item.command);
  EXPECT_EQ(commands, c.commands);
}

// 55008, 55009 and 55010 move the frame to group A, B and C. A frame that shares its group may
// also go to the next unused group, as "SharedA" is offered C. A lone frame may leave the highest
// group, as in "LoneHighestB", but not a lower one, since that would leave a gap below C. Locking
// changes the last item from 55006 to 55007 but keeps the group items, and printer 1 gets no group
// items.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorMenuTest,
    testing::Values(
        MenuCase{"SharedA",
                 0,
                 {{1, kUnlocked}, {2, kUnlocked}, {1, kUnlocked}},
                 {55001, 55002, 55009, 55010, 55006}},
        MenuCase{"LoneBBelowC",
                 0,
                 {{1, kUnlocked}, {3, kUnlocked}, {2, kUnlocked}},
                 {55001, 55002, 55006}},
        MenuCase{"LoneHighestB", 0, {{1, kUnlocked}, {2, kUnlocked}}, {55001, 55002, 55008, 55006}},
        MenuCase{"OnlyFrame", 0, {{1, kUnlocked}}, {55001, 55002, 55006}},
        MenuCase{"SharedDStaysAtD",
                 0,
                 {{1, kUnlocked}, {4, kUnlocked}, {4, kUnlocked}},
                 {55001, 55002, 55008, 55009, 55010, 55006}},
        MenuCase{"Locked", 0, {{1, kUnlocked}, {1, kLocked}}, {55001, 55002, 55009, 55007}},
        MenuCase{"OtherPrinter", 1, {{1, kUnlocked}, {1, kUnlocked}}, {55001, 55002, 55006}}),
    [](const testing::TestParamInfo<MenuCase>& param_info) {
      return std::string(param_info.param.name);
    });

// No answers are queued, so each menu is shown and dismissed, which leaves the layers as they are
// for the next click.
TEST_F(EditorMouseTest, MenuTextsAndTheEmptyPlace) {
  OpenAtZoomOne();
  AddPicture("Template", 8, 8, {0, 0, 100, 100});
  AddFrame(1, {200, 0, 300, 100});
  AddFrame(1, {400, 0, 500, 100});
  editor().RightButtonDown(At(50, 50));
  editor().RightButtonDown(At(250, 50));
  editor().RightButtonDown(At(900, 900));
  ASSERT_EQ(host_.menus.size(), 3u);
  auto texts = [](const std::vector<MenuItem>& items) {
    std::vector<std::string> t;
    for (const MenuItem& i : items) t.push_back(i.text);
    return t;
  };
  EXPECT_EQ(texts(host_.menus[0]), (std::vector<std::string>{"Delete", "Rotate 90", "Rotate -90"}));
  // Both frames are in group A, so B is the next unused group and the one move on offer.
  EXPECT_EQ(texts(host_.menus[1]),
            (std::vector<std::string>{"Delete", "Copy", "Grouping B", "Lock"}));
  ASSERT_EQ(host_.menus[2].size(), 1u);
  EXPECT_EQ(host_.menus[2][0].text, "Lumo  Template Maker");
  EXPECT_EQ(host_.menus[2][0].command, 55055);
}

// The request passes on the three numbers the page was opened with, here {0, 1, 2}. Under printer
// 1 a right click on the empty place opens no menu at all, so the queued answer is never taken.
TEST_F(EditorMouseTest, TemplateMakerOnlyUnderPrinterZero) {
  for (int32_t printer : {0, 1}) {
    SCOPED_TRACE(printer);
    // A new host drops the menus, answers and requests of the previous printer, which are counted
    // exactly below.
    host_ = FakeEditorHost();
    host_.menu_answers.push_back(command::kContextTemplateMaker);
    Open(printer, 1, 2);
    editor().RightButtonDown(At(10, 10));
    EXPECT_EQ(host_.menus.size(), printer == 0 ? 1u : 0u);
    const std::vector<std::vector<int>> expected =
        printer == 0 ? std::vector<std::vector<int>>{{0, 1, 2}} : std::vector<std::vector<int>>{};
    EXPECT_EQ(host_.template_maker_requests, expected);
  }
}

TEST_F(EditorMouseTest, ChosenItemsAct) {
  OpenAtZoomOne();
  LayerEntry* b = AddFrame(2, {1000, 0, 1200, 100});
  LayerEntry* a1 = AddFrame(1, {0, 0, 400, 300});
  AddFrame(1, {500, 0, 600, 100});

  host_.menu_answers.push_back(command::kContextLock);
  editor().RightButtonDown(At(50, 50));
  EXPECT_TRUE(a1->layer()->locked());
  EXPECT_EQ(doc().selected(), a1) << "the selection stays";
  host_.menu_answers.push_back(command::kContextUnlock);
  editor().RightButtonDown(At(50, 50));
  EXPECT_FALSE(a1->layer()->locked());

  // Grouping B: the frame takes the group-B frame's shape (2:1, wider than high).
  host_.menu_answers.push_back(command::kContextGroupA + 1);
  editor().RightButtonDown(At(50, 50));
  EXPECT_EQ(a1->frame()->group(), 2u);
  EXPECT_EQ(a1->frame()->colour(), GroupColour(2));
  // The width of 400 is kept and the height follows from the 2:1 shape: 400 / 2 = 200 instead of
  // 300.
  EXPECT_EQ(a1->layer()->page_rect(), (Rect{0, 0, 400, 200}));
  EXPECT_EQ(b->layer()->page_rect(), (Rect{1000, 0, 1200, 100}));

  // Dismissed menu: nothing happens.
  const int distance = history().CurrentDistance();
  // No answer is left in the queue, which the fake host treats as a dismissed menu.
  editor().RightButtonDown(At(50, 50));
  EXPECT_EQ(history().CurrentDistance(), distance);
  EXPECT_EQ(doc().size(), 3u);
}

TEST_F(EditorMouseTest, LayerWindowRowsFollowRegroupingAndDeletion) {
  OpenAtZoomOne();
  LayerWindowModel& rows = layer_rows_;
  host_.layer_window_model = &rows;
  LayerEntry* b = AddFrame(2, {1000, 0, 1200, 100});
  LayerEntry* a1 = AddFrame(1, {0, 0, 400, 300});
  AddFrame(1, {500, 0, 600, 100});
  rows.LayerWindowRebuild(doc().first());
  ASSERT_TRUE(doc().SelectEntry(a1));

  editor().MoveToGroup(2);
  // The row is found by its entry, not by its name, because regrouping changes the name.
  const int row = rows.RowOf(a1, LayerRowKind::kFrame);
  ASSERT_GE(row, 0);
  EXPECT_EQ(rows.rows()[row].name, "Group B");
  EXPECT_EQ(rows.rows()[row].colour, GroupColour(2));

  editor().DeleteSelected(b);
  EXPECT_EQ(rows.RowOf(b, LayerRowKind::kFrame), -1);
  // Checked besides the row lookup: the model must keep no pointer to an entry that has left the
  // document.
  EXPECT_FALSE(rows.RefersTo(b));
}

TEST_F(EditorMouseTest, RotateByQuarterTurns) {
  OpenAtZoomOne();
  LayerEntry* entry = AddPicture("Template", 40, 20, {100, 100, 500, 300});
  // Rotation is counted in clockwise quarter turns and wraps at four. From 0 a turn to the left
  // gives 3, another gives 2, and three to the right give 3, 0 and 1.
  struct Case {
    bool clockwise;
    uint8_t rotation;
  } cases[] = {{false, 3}, {false, 2}, {true, 3}, {true, 0}, {true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.rotation));
    host_.menu_answers.push_back(c.clockwise ? command::kContextRotate90
                                             : command::kContextRotateMinus90);
    editor().RightButtonDown(At(300, 200));
    EXPECT_EQ(entry->layer()->rotation(), c.rotation);
    const UndoRecord* record = history().RecordAt(history().CurrentDistance());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->action, UndoAction::kRotationChanged);
  }
  // One step takes back just the last turn, from 1 to 0.
  ASSERT_TRUE(doc().UndoStep().replayed);
  EXPECT_EQ(entry->layer()->rotation(), 0);
  // A frame has no rotation.
  LayerEntry* frame = AddFrame(1, {0, 0, 10, 10});
  editor().RotateSelected(QuarterTurn::kClockwise);
  EXPECT_EQ(frame->layer()->rotation(), 0);
}

// A lone frame of group A cannot go while group B still has one, as the groups in use must run
// from A without a gap. Deleting B first and then A is accepted.
TEST_F(EditorMouseTest, DeletionKeepsTheGroupsInOrder) {
  OpenAtZoomOne();
  LayerEntry* a = AddFrame(1, {0, 0, 100, 100});
  LayerEntry* b = AddFrame(2, {200, 0, 300, 100});
  // All commands are turned on beforehand, so that those the deletion should turn off are seen to
  // change.
  for (int n = 0; n < 4; ++n) {
    host_.EnableCommand(command::kAddGroupA + n, true);
    host_.EnableCommand(command::kAddGroupAButton + n, true);
  }

  editor().DeleteSelected(a);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, "You must delete Group A before you delete Group B");
  EXPECT_EQ(host_.messages[0].caption, "Warnning");
  EXPECT_TRUE(doc().IsInList(a));

  // The refused deletion leaves the selection alone, so the call without an argument below deletes
  // B.
  ASSERT_EQ(doc().selected(), b);
  editor().DeleteSelected();
  EXPECT_FALSE(doc().IsInList(b));
  EXPECT_EQ(doc().selected(), nullptr);
  // With A left, the next free group is B; C and D would leave a gap and are turned off.
  const std::vector<std::pair<int, bool>> states = {
      {command::kAddGroupA + 1, true},        {command::kAddGroupA + 2, false},
      {command::kAddGroupA + 3, false},       {command::kAddGroupAButton + 1, true},
      {command::kAddGroupAButton + 2, false}, {command::kAddGroupAButton + 3, false}};
  for (auto [c, on] : states) EXPECT_EQ(host_.IsEnabled(c), on) << c;
  EXPECT_TRUE(host_.IsEnabled(command::kUndo));

  editor().DeleteSelected(a);
  EXPECT_FALSE(doc().IsInList(a));
  // Still the one message from the first attempt: this deletion is accepted without another.
  EXPECT_EQ(host_.messages.size(), 1u);
  for (int n = 1; n < 4; ++n) EXPECT_FALSE(host_.IsEnabled(command::kAddGroupA + n));

  // The deletion was recorded: undo brings the frame back.
  ASSERT_TRUE(doc().UndoStep().replayed);
  EXPECT_TRUE(doc().IsInList(a));
}

// Under printer 0 the open commands are those of the groups present in an unbroken run from A,
// plus the next one: {1, 2} opens A, B and C. A frame in group 4 alone starts no run, so just A is
// open. Under printers 1 and 3 UpdateGroupCommands leaves just A open, whatever frames there are.
TEST_F(EditorMouseTest, GroupCommandsFollowThePresentGroups) {
  struct Case {
    int32_t printer;
    std::vector<uint32_t> groups;
    int open;  // add-group commands enabled, A first
  } cases[] = {{0, {}, 1},  {0, {1}, 2},    {0, {1, 2}, 3}, {0, {1, 2, 3}, 4},
               {0, {4}, 1}, {1, {1, 2}, 1}, {3, {1}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "printer " << c.printer << ", " << c.groups.size());
    // A new host for each case, since command states left by the last one would spoil the
    // comparison.
    host_ = FakeEditorHost();
    Open(c.printer, 0, 1);
    for (uint32_t g : c.groups) AddFrame(g, {0, 0, 10, 10});
    editor().UpdateGroupCommands();
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(host_.IsEnabled(command::kAddGroupA + n), n < c.open) << n;
      EXPECT_EQ(host_.IsEnabled(command::kAddGroupAButton + n), n < c.open) << n;
    }
    // These six commands depend on the printer alone and not on the groups present.
    for (int m : {command::kAddWatermark, command::kAddGold, command::kDownload,
                  command::kAddGoldButton, command::kAddWatermarkButton, command::kDownloadButton})
      EXPECT_EQ(host_.IsEnabled(m), c.printer == 0) << m;
  }
}

}  // namespace
}  // namespace lumo::test
