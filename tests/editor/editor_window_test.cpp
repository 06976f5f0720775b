/*
 * Drives the editor window through its commands and checks what the rest of the program would see
 * afterwards: the document's layer list, the rows of the layer window, the enabled commands, the
 * status panes and the messages. Each test starts with Open, then adds pictures or photo frames,
 * which also builds the undo history that Undo and Redo walk through. The host and the rows keep
 * their contents from call to call, so a test that must know which call wrote a value clears them
 * first.
 */
#include "editor/editor_window.h"

#include <gtest/gtest.h>

#include "editor/commands.h"
#include "editor/editor_support.h"
#include "tests/editor/editor_fixture.h"

namespace lumo {
namespace {

using test::EditorTest;
using test::MakePhotoLike;

class EditorWindowTest : public EditorTest {
 protected:
  // Sets picture and mask in one call and returns the template's entry, looked up by name. The
  // check is an EXPECT because an ASSERT can only be used in a function that returns void.
  LayerEntry* AddTemplate(int width = 40, int height = 60) {
    PlainPicture picture = MakePhotoLike(width, height, 24);
    PlainPicture mask = MakePhotoLike(width, height, 8);
    EXPECT_TRUE(editor().SetTemplatePictures(picture.get(), mask.get()));
    return doc().FindLayer(kTemplateName);
  }
};

// Each case opens a new document, wipes what the host and the layer window hold, and lets Activate
// alone fill them again.
TEST_F(EditorWindowTest, ActivationShowsTheDocumentsStateAgain) {
  struct Case {
    const char* name;
    int32_t printer;
    bool select_gold;
    const char* pane0;
    const char* pane1;
    const char* pane2;
  } cases[] = {
      {"template selected", 0, false, "\t50 %", "\tTemplate & Mask", kPictureHelp},
      {"gold selected", 0, true, "\t50 %", "\tGold", kPictureHelp},
      {"nothing selected", 1, false, "\t66 %", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.printer, 0, 1);
    LayerEntry* templ = AddTemplate();
    PlainPicture level = MakePhotoLike(30, 30, 8);
    ASSERT_TRUE(editor().SetGoldPicture(level.image()));
    // Gold wins where the case asks for it; otherwise printer 0 selects the template and printer 1
    // selects nothing, which is the case that expects two empty panes.
    doc().SelectEntry(c.select_gold    ? doc().FindLayer(kGoldName)
                      : c.printer == 0 ? templ
                                       : nullptr);
    rows_.LayerWindowClear();
    host_.enabled.clear();
    // The question marks differ from every expected text, the empty ones included, so a pane that
    // Activate left untouched would fail the comparison.
    host_.status[0] = host_.status[1] = host_.status[2] = "?";

    editor().Activate();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Template", "Mask", "Gold"}));
    EXPECT_TRUE(host_.IsEnabled(command::kUndo));
    EXPECT_FALSE(host_.IsEnabled(command::kRedo));
    EXPECT_EQ(host_.IsEnabled(command::kTemplateMaker), c.printer == 0);
    EXPECT_EQ(host_.status[0], c.pane0);
    EXPECT_EQ(host_.status[1], c.pane1);
    EXPECT_EQ(host_.status[2], c.pane2);
  }
}

// Undoing the only step leaves an empty document whose history can only go forward. The layer
// window then has no rows at all, not even "All".
TEST_F(EditorWindowTest, ActivationOfAFramesEditor) {
  Open(0, 0, 1);
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 100, 100}, 1));
  editor().Undo();
  editor().Activate();
  EXPECT_TRUE(rows_.rows().empty());
  EXPECT_FALSE(host_.IsEnabled(command::kUndo));
  EXPECT_TRUE(host_.IsEnabled(command::kRedo));
  editor().Redo();
  doc().SelectEntry(Frames()[0]);
  editor().Activate();
  EXPECT_EQ(host_.status[1], "\tGroup A");
  EXPECT_EQ(host_.status[2], kFrameHelp);
}

// The history holds two steps, the frame and then the template with its mask. The entry pointers
// are compared across Undo and Redo, so a redo has to bring back the same entry, not an equal
// copy.
TEST_F(EditorWindowTest, UndoAndRedoOfAnAddedTemplate) {
  Open(0, 0, 1);
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 100, 100}, 1));
  LayerEntry* frame = Frames()[0];
  LayerEntry* templ = AddTemplate();
  editor().Undo();
  EXPECT_FALSE(doc().IsInList(templ));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Group A"}));
  EXPECT_FALSE(host_.IsEnabled(command::kFitWidth));
  EXPECT_TRUE(host_.IsEnabled(command::kUndo));
  EXPECT_TRUE(host_.IsEnabled(command::kRedo));

  editor().Redo();
  // The template was added after the frame but stands before it in the list, and Redo must restore
  // that position as well as the entry.
  EXPECT_EQ(doc().first(), templ);
  EXPECT_EQ(templ->next(), frame);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Template", "Mask", "Group A"}));
  // Back in the list but not selected, so there is nothing to fit.
  EXPECT_EQ(doc().selected(), nullptr);
  EXPECT_FALSE(host_.IsEnabled(command::kFitWidth));
  EXPECT_TRUE(host_.IsEnabled(command::kUndo));
  EXPECT_FALSE(host_.IsEnabled(command::kRedo));

  editor().Undo();
  editor().Undo();
  EXPECT_FALSE(host_.IsEnabled(command::kUndo));
  EXPECT_TRUE(rows_.rows().empty());
  // A new change ends what Redo could have brought back, keys included.
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 50, 50}, 1));
  EXPECT_FALSE(host_.IsEnabled(command::kRedo));
  // The key still counts as handled when there is nothing to redo; the return value tells whether
  // the number is the editor's, not whether anything changed.
  EXPECT_TRUE(editor().HandleCommand(command::kRedoKey));
  EXPECT_FALSE(doc().IsInList(templ));
  EXPECT_EQ(Frames().size(), 1u);
}

// The add commands are numbered in sequence from group A, so + 3 is group D. A group can be added
// only when the one before it exists: with A, B and C present D is allowed, and after two undos
// only A is left.
TEST_F(EditorWindowTest, UndoOfFramesUpdatesTheGroupCommands) {
  Open(0, 0, 1);
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 100, 100}, 1));
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 100, 100}, 2));
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 100, 100}, 3));
  EXPECT_TRUE(host_.IsEnabled(command::kAddGroupA + 3));
  editor().Undo();
  editor().Undo();
  // Group B is gone, so neither C nor D may be added.
  EXPECT_FALSE(host_.IsEnabled(command::kAddGroupA + 2));
  EXPECT_FALSE(host_.IsEnabled(command::kAddGroupAButton + 3));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Group A"}));
  editor().Redo();
  EXPECT_TRUE(host_.IsEnabled(command::kAddGroupA + 2));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Group A", "Group B"}));
  // Row 0 is "All" and row 1 is group A, so row 2 is group B, whose group number is 2.
  EXPECT_EQ(rows_.rows()[2].colour, GroupColour(2));
}

// Deleting the only frame of group B also takes away the right to add group C, so the command
// state has to follow the deletion, its undo and its redo.
TEST_F(EditorWindowTest, UndoOfADeletionBringsTheFrameAndItsRowBack) {
  Open(0, 0, 1);
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 100, 100}, 1));
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{200, 0, 300, 100}, 2));
  LayerEntry* b = Frames()[1];
  editor().DeleteSelected(b);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Group A"}));
  editor().Undo();
  EXPECT_TRUE(doc().IsInList(b));
  EXPECT_EQ(b->frame()->colour(), GroupColour(2));
  EXPECT_EQ(rows_.rows().back().entry, b);
  EXPECT_TRUE(host_.IsEnabled(command::kAddGroupA + 2));
  editor().Redo();
  EXPECT_FALSE(doc().IsInList(b));
  EXPECT_FALSE(host_.IsEnabled(command::kAddGroupA + 2));
  ExpectConsistentRows();
}

// Both frames start in group A. Once the second has moved to group B, redoing the deletion of the
// first would leave B in use with A empty, so Redo refuses with one message. The refusal must keep
// the record, because the same redo succeeds later.
TEST_F(EditorWindowTest, RedoThatWouldEmptyALowerGroupIsRefused) {
  Open(0, 0, 1);
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 100, 100}, 1));
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{200, 0, 300, 100}, 1));
  LayerEntry* first = Frames()[0];
  editor().DeleteSelected(first);
  editor().Undo();
  // Regrouping records nothing, so the deletion can still be redone afterwards.
  Frames()[1]->frame()->SetGroup(2);
  host_.messages.clear();
  editor().Redo();
  EXPECT_TRUE(doc().IsInList(first));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, "You must delete Group A before you delete Group B");
  EXPECT_EQ(host_.messages[0].caption, "Warnning");
  // With group A shared again the redo goes through.
  Frames()[1]->frame()->SetGroup(1);
  editor().Redo();
  EXPECT_FALSE(doc().IsInList(first));
}

// Picture and mask arrive as two commands, so one undo takes away the mask alone. The template
// stays, and with it the fit commands.
TEST_F(EditorWindowTest, PictureReplacementUndoDropsTheRowOfTheMissingPicture) {
  Open(0, 0, 1);
  Run(&EditorWindow::AddTemplateCommand, PictureFile("t.bmp", 40, 60));
  Run(&EditorWindow::AddMaskCommand, PictureFile("m.png", 40, 60, 8));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Template", "Mask"}));
  editor().Undo();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Template"}));
  EXPECT_TRUE(host_.IsEnabled(command::kFitHeight));
  editor().Redo();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Template", "Mask"}));
}

TEST_F(EditorWindowTest, MovesAndRotationsReplayWithTheirCommandStates) {
  Open(0, 0, 1);
  LayerEntry* templ = AddTemplate();
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 100, 100}, 1));
  LayerEntry* frame = Frames()[0];
  editor().ArrowKey(command::kRightKey);
  // One press of the right arrow moves the frame's left edge from 0 to 2.
  EXPECT_EQ(frame->layer()->page_rect().left, 2);
  editor().Undo();
  EXPECT_EQ(frame->layer()->page_rect().left, 0);
  EXPECT_EQ(rows_.rows()[rows_.RowOf(frame, LayerRowKind::kFrame)].left, "0");
  // The frame is still the selected layer here, and the fit commands are off for it; they come on
  // below once the template is selected.
  EXPECT_FALSE(host_.IsEnabled(command::kFitWidth));
  doc().SelectEntry(templ);
  editor().RotateSelected(QuarterTurn::kClockwise);
  editor().Undo();
  EXPECT_EQ(templ->layer()->rotation(), 0);
  EXPECT_TRUE(host_.IsEnabled(command::kFitWidth));
  // The rotation was recorded after the move had been undone, which ended the move's redo, so this
  // replays the quarter turn and the rotation count goes from 0 to 1.
  editor().Redo();
  EXPECT_EQ(templ->layer()->rotation(), 1);
  editor().RotatePage180Command();
  editor().Undo();
  EXPECT_EQ(frame->layer()->page_rect(), (Rect{0, 0, 100, 100}));
  ExpectConsistentRows();
}

// Menu, key and button have separate numbers for the same action, and each must lead to it. The
// dialog title shows which add command ran.
TEST_F(EditorWindowTest, CommandNumbersReachTheirCommands) {
  struct Case {
    int command;
    const char* dialog;  // the add command's dialog title, or null
  } cases[] = {
      {command::kAddTemplate, "Open Lumo Template"},
      {command::kAddTemplateKey, "Open Lumo Template"},
      {command::kAddTemplateButton, "Open Lumo Template"},
      {command::kAddMask, "Open Mask"},
      {command::kAddMaskKey, "Open Mask"},
      {command::kAddMaskButton, "Open Mask"},
      {command::kAddWatermark, "Open Watermark"},
      {command::kAddWatermarkKey, "Open Watermark"},
      {command::kAddWatermarkButton, "Open Watermark"},
      {command::kAddGold, "Open Gold"},
      {command::kAddGoldKey, "Open Gold"},
      {command::kAddGoldButton, "Open Gold"},
  };
  Open(0, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    host_.dialog_titles.clear();
    EXPECT_TRUE(editor().HandleCommand(c.command));
    EXPECT_EQ(host_.dialog_titles, std::vector<std::string>{c.dialog});
  }
  for (int first_number : {command::kAddGroupA, command::kAddGroupAButton}) {
    for (int group = 0; group < 4; ++group) {
      SCOPED_TRACE(first_number + group);
      Open(0, 0, 1);
      // The lower groups are filled first because a group needs its predecessors. For group = 2
      // this adds frames in groups 1 and 2, and the command then adds a third frame in group 3.
      for (int g = 0; g < group; ++g)
        ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 9, 9}, uint32_t(g) + 1));
      EXPECT_TRUE(editor().HandleCommand(first_number + group));
      ASSERT_EQ(Frames().size(), size_t(group) + 1);
      EXPECT_EQ(Frames().back()->frame()->group(), uint32_t(group) + 1);
    }
  }
  Open(0, 0, 1);
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 100, 100}, 1));
  // The frame count follows the commands: the copy makes 2, the delete 1, the undo 2 and the redo
  // 1 again.
  EXPECT_TRUE(editor().HandleCommand(command::kContextCopy));
  EXPECT_EQ(Frames().size(), 2u);
  EXPECT_TRUE(editor().HandleCommand(command::kDeleteKey));
  EXPECT_EQ(Frames().size(), 1u);
  EXPECT_TRUE(editor().HandleCommand(command::kUndoKey));
  EXPECT_EQ(Frames().size(), 2u);
  EXPECT_TRUE(editor().HandleCommand(command::kRedo));
  EXPECT_EQ(Frames().size(), 1u);
  EXPECT_TRUE(editor().HandleCommand(command::kTemplateMaker));
  EXPECT_TRUE(editor().HandleCommand(command::kContextTemplateMaker));
  // Both numbers pass on the three values the document was opened with.
  EXPECT_EQ(host_.template_maker_requests, (std::vector<std::vector<int>>{{0, 0, 1}, {0, 0, 1}}));
  // The frame's own commands are not the editor's.
  for (int other : {command::kNew, command::kOpen, command::kSave, command::kClose,
                    command::kPreview, command::kLayers, command::kFormatConverter})
    EXPECT_FALSE(editor().HandleCommand(other)) << other;
}

}  // namespace
}  // namespace lumo
