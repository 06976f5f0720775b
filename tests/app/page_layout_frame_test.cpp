// The frame's side of page-layout files: Save of a 720M document asks through the bridge's Save
// As dialog and retitles the window; Open of a .vpg in any case makes a new 720M window.

#include <gtest/gtest.h>

#include <filesystem>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/ui/document_window.h"
#include "editor/commands.h"
#include "editor/editor_window.h"
#include "tests/app/frame_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::command;

// A 720M document "Card" with a template, a mask and a frame of group A.
void MakePage(FrameTest& test, ui::MainFrame& frame) {
  test.NewDocument(3, 0, 1, "Card");
  ASSERT_NE(frame.ActiveDocument(), nullptr);
  test.file_answers_ = {test.PictureFile("t.jpg", 124, 184), test.PictureFile("m.bmp", 124, 184)};
  frame.HandleCommand(kAddTemplate);
  frame.HandleCommand(kAddMask);
  frame.HandleCommand(kAddGroupA);
}

TEST_F(FrameTest, SaveExportsAPageLayoutFileAndOpenImportsIt) {
  ui::MainFrame& frame = MakeFrame();
  MakePage(*this, frame);
  const std::string target = scratch_.File("Spring.vpg");
  file_answers_ = {target};
  file_titles_.clear();
  frame.HandleCommand(kSaveKey);
  EXPECT_EQ(file_titles_, std::vector<std::string>{"Save As"});
  EXPECT_EQ(messages_, std::vector<std::string>{"Save the file succefully!"});
  EXPECT_EQ(frame.ActiveDocument()->windowTitle().toStdString(), "Spring.vpg --> P720M 4x6 Photo");
  ASSERT_TRUE(std::filesystem::exists(target));

  const std::string upper = scratch_.File("PHOTO.VPG");
  std::filesystem::copy_file(target, upper);
  file_answers_ = {upper};
  messages_.clear();
  frame.HandleCommand(kOpenKey);
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  ASSERT_EQ(frame.document_area()->subWindowList().size(), 2);
  EXPECT_EQ(frame.ActiveDocument()->windowTitle().toStdString(), "Spring.vpg  --> P720M 4x6 Photo");
  EXPECT_EQ(frame.ActiveEditor()->printer(), kPrinter720M);
  EXPECT_EQ(frame.current_printer(), kPrinter720M);
  EXPECT_EQ(frame.document_name(), "Spring");
  EXPECT_EQ(frame.document_counter(), 2);
  for (int c : {kSave, kClose, kPreview, kAddTemplate, kAddMask, kAddGroupA})
    EXPECT_TRUE(MenuEnabled(c)) << c;
}

// The bridge's box for a file it cannot read names the file and the reason it gives after it.
TEST_F(FrameTest, OpenOfACutPageLayoutFileNamesTheFileAndTheReason) {
  ui::MainFrame& frame = MakeFrame();
  frame.dialogs().warning = nullptr;
  MakePage(*this, frame);
  const std::string whole = scratch_.File("whole.vpg");
  file_answers_ = {whole};
  frame.HandleCommand(kSaveKey);
  ASSERT_TRUE(std::filesystem::exists(whole));

  const std::string cut = scratch_.File("cut.vpg");
  std::filesystem::copy_file(whole, cut);
  std::filesystem::resize_file(cut, 2000);
  file_answers_ = {cut};
  messages_.clear();
  frame.HandleCommand(kOpenKey);
  ASSERT_EQ(messages_.size(), 1u);
  const std::string& box = messages_.front();
  EXPECT_EQ(box.rfind("OpenLayoutFile Failed\n" + cut + ": ", 0), 0u) << box;
  EXPECT_GT(box.size(), ("OpenLayoutFile Failed\n" + cut + ": ").size()) << box;
  EXPECT_EQ(frame.document_area()->subWindowList().size(), 1);
}

}  // namespace
}  // namespace lumo::test
