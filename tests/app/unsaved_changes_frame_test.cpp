// Closing documents that hold unsaved work: Close, the window's close box and Exit ask for each
// changed document, and Save proposes the document's name in the folder it came from.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <filesystem>

#include "app/ui/document_window.h"
#include "editor/commands.h"
#include "editor/editor_window.h"
#include "templatemaker/template_maker.h"
#include "tests/app/frame_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::command;

class UnsavedChangesFrameTest : public FrameTest {
 protected:
  int Windows() const { return int(frame_->document_area()->subWindowList().size()); }
  // A 4x6 photo document that Save accepts: template, mask and a frame of group A.
  void NewSaveableDocument(const std::string& name) {
    NewDocument(0, 0, 1, name);
    file_answers_ = {PictureFile("t.jpg", 124, 184), PictureFile("m.bmp", 124, 184)};
    frame_->HandleCommand(kAddTemplate);
    frame_->HandleCommand(kAddMask);
    frame_->HandleCommand(kAddGroupA);
    ASSERT_TRUE(frame_->ActiveEditor()->changed());
  }
};

TEST_F(UnsavedChangesFrameTest, CloseAsksOnlyForAChangedDocumentAndCancelKeepsIt) {
  MakeFrame();
  NewDocument(0, 1, 1, "Sticker");  // the preset frames do not count as changes
  frame_->HandleCommand(kClose);
  EXPECT_TRUE(save_questions_.empty());
  EXPECT_EQ(Windows(), 0);

  NewDocument(0, 0, 1, "Card");
  frame_->HandleCommand(kAddGroupA);
  save_changes_answers_ = {UnsavedAnswer::kCancel, UnsavedAnswer::kDiscard};
  frame_->HandleCommand(kCloseKey);
  EXPECT_EQ(save_questions_, std::vector<std::string>{"Save changes to Card? / Lumo Converter"});
  EXPECT_EQ(Windows(), 1);
  frame_->HandleCommand(kClose);
  EXPECT_EQ(save_questions_.size(), 2u);
  EXPECT_EQ(Windows(), 0);
}

TEST_F(UnsavedChangesFrameTest, SaveAnswerSavesAndACancelledSaveDialogKeepsTheWindow) {
  MakeFrame();
  NewSaveableDocument("Spring");
  file_proposals_.clear();
  save_changes_answers_ = {UnsavedAnswer::kSave, UnsavedAnswer::kSave};
  // No answer for the file dialog: it is cancelled, and so is the close.
  frame_->HandleCommand(kClose);
  EXPECT_EQ(Windows(), 1);
  EXPECT_EQ(file_proposals_, std::vector<std::string>{"Spring.w4a"});

  const std::string path = scratch_.File("Spring.w4a");
  file_answers_ = {path};
  frame_->HandleCommand(kClose);
  EXPECT_EQ(Windows(), 0);
  EXPECT_TRUE(std::filesystem::exists(path));

  // Opened again it is unchanged; Save proposes where it came from.
  frame_->OpenFile(path);
  ASSERT_EQ(Windows(), 1);
  EXPECT_FALSE(frame_->ActiveEditor()->changed());
  frame_->HandleCommand(kAddGroupA + 1);
  file_proposals_.clear();
  frame_->HandleCommand(kSave);  // its dialog cancelled
  EXPECT_EQ(file_proposals_, std::vector<std::string>{path});
  EXPECT_TRUE(frame_->ActiveEditor()->changed());
  file_answers_ = {path};
  frame_->HandleCommand(kSaveKey);
  EXPECT_FALSE(frame_->ActiveEditor()->changed());
  const std::size_t asked = save_questions_.size();
  frame_->HandleCommand(kClose);
  EXPECT_EQ(save_questions_.size(), asked);
  EXPECT_EQ(Windows(), 0);
}

TEST_F(UnsavedChangesFrameTest, ExitAsksForEachChangedDocumentAndOneKeptKeepsThemAll) {
  MakeFrame();
  NewDocument(0, 0, 1, "First");
  frame_->HandleCommand(kAddGroupA);
  NewDocument(0, 0, 1, "Unchanged");
  NewDocument(1, 0, 2, "Third");
  frame_->HandleCommand(kAddGroupA);
  save_changes_answers_ = {UnsavedAnswer::kDiscard, UnsavedAnswer::kCancel};
  frame_->HandleCommand(kExit);
  // The active one first, then the others; the unchanged one is not asked about.
  EXPECT_EQ(save_questions_, (std::vector<std::string>{"Save changes to Third? / Lumo Converter",
                                                       "Save changes to First? / Lumo Converter"}));
  EXPECT_EQ(Windows(), 3);
  EXPECT_NE(frame_->memory(), nullptr);
  // The window asked about is the one shown.
  EXPECT_EQ(frame_->ActiveEditor()->name(), "First");

  save_changes_answers_ = {UnsavedAnswer::kDiscard, UnsavedAnswer::kDiscard};
  EXPECT_TRUE(frame_->close());
  EXPECT_EQ(Windows(), 0);
  EXPECT_EQ(frame_->memory(), nullptr);
}

TEST_F(UnsavedChangesFrameTest, CloseBoxOfADocumentAndOfATemplateMakerAsksToo) {
  MakeFrame();
  NewDocument(0, 0, 1, "Card");
  frame_->HandleCommand(kAddGroupA);
  ui::DocumentWindow* editor_window = frame_->ActiveDocument();
  frame_->HandleCommand(kTemplateMaker);
  ui::DocumentWindow* maker_window = frame_->ActiveDocument();
  ASSERT_TRUE(maker_window->is_template_maker());
  frame_->dialogs().message = [](QWidget*, const std::string&, const std::string&, MessageButtons) {
    return MessageAnswer::kYes;
  };
  TemplateMaker& maker = *maker_window->template_maker();
  const Rect& v = maker.Regions()[0]->layer()->view_rect();
  ASSERT_TRUE(frame_->DropFile(
      PictureFile("photo.jpg", 60, 80),
      maker_window->view()->mapTo(frame_.get(), QPoint(v.left + 5 + maker.view_origin().left,
                                                       v.top + 5 + maker.view_origin().top))));

  // Save runs Save Template; its dialog cancelled keeps the window.
  save_changes_answers_ = {UnsavedAnswer::kSave, UnsavedAnswer::kSave, UnsavedAnswer::kCancel};
  maker_window->close();
  QApplication::processEvents();
  EXPECT_EQ(save_questions_.back(), "Save changes to Template Photo? / Lumo Converter");
  EXPECT_EQ(file_titles_.back(), "Save Template");
  EXPECT_EQ(Windows(), 2);
  const std::string picture = scratch_.File("template.bmp");
  file_answers_ = {picture};
  maker_window->close();
  QApplication::processEvents();
  EXPECT_TRUE(std::filesystem::exists(picture));
  EXPECT_EQ(Windows(), 1);

  editor_window->close();
  QApplication::processEvents();
  EXPECT_EQ(save_questions_.back(), "Save changes to Card? / Lumo Converter");
  EXPECT_EQ(Windows(), 1);
}

}  // namespace
}  // namespace lumo::test
