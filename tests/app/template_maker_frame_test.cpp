// Template Maker windows in the main frame: the mode that follows the active window, drops over
// a region with the question, the photo browser behind "&Browser", and Save Template.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include "app/ui/document_window.h"
#include "app/ui/layer_window_widget.h"
#include "app/ui/tool_window.h"
#include "editor/commands.h"
#include "templatemaker/template_maker.h"
#include "tests/app/frame_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::command;
using ui::DocumentWindow;

class TemplateMakerFrameTest : public FrameTest {
 protected:
  // An editor of the 4/2/4 sticker paper, then its Template Maker.
  void OpenTemplateMaker() {
    MakeFrame();
    frame_->dialogs().message = [this](QWidget*, const std::string& text,
                                       const std::string& caption, MessageButtons buttons) {
      questions_.push_back(text + " / " + caption);
      EXPECT_EQ(buttons, MessageButtons::kYesNoCancel);
      return answer_;
    };
    NewDocument(0, 2);
    editor_window_ = frame_->ActiveDocument();
    frame_->HandleCommand(kTemplateMaker);
    maker_window_ = frame_->ActiveDocument();
    ASSERT_NE(maker_window_, nullptr);
    ASSERT_TRUE(maker_window_->is_template_maker());
  }
  TemplateMaker& maker() const { return *maker_window_->template_maker(); }
  // The frame point over the middle of region k.
  QPoint OverRegion(std::size_t k) const {
    const Rect& v = maker().Regions()[k]->layer()->view_rect();
    const Rect& o = maker().view_origin();
    const QPoint in_view(o.left + (v.left + v.right) / 2, o.top + (v.top + v.bottom) / 2);
    return maker_window_->view()->mapTo(frame_.get(), in_view);
  }
  std::vector<std::string> MenuBar() const {
    std::vector<std::string> titles;
    for (const QAction* a : frame_->menuBar()->actions()) titles.push_back(a->text().toStdString());
    return titles;
  }
  bool ToolsShown() const {
    return !frame_->add_tools()->isHidden() && !frame_->image_tools()->isHidden() &&
           !frame_->layer_window()->isHidden();
  }

  DocumentWindow* editor_window_ = nullptr;
  DocumentWindow* maker_window_ = nullptr;
  MessageAnswer answer_ = MessageAnswer::kYes;
  std::vector<std::string> questions_;
};

TEST_F(TemplateMakerFrameTest, MenuAndToolWindowsFollowTheActiveWindow) {
  OpenTemplateMaker();
  EXPECT_EQ(maker_window_->windowTitle(), "Template 4/2/4 Sticker");
  EXPECT_EQ(maker().Regions().size(), 10u);
  EXPECT_EQ(MenuBar(), (std::vector<std::string>{"&File"}));
  EXPECT_FALSE(frame_->add_tools()->isVisible() || frame_->image_tools()->isVisible() ||
               frame_->layer_window()->isVisible());

  frame_->document_area()->setActiveSubWindow(editor_window_);
  EXPECT_EQ(MenuBar().size(), 7u);
  EXPECT_TRUE(ToolsShown());
  frame_->document_area()->setActiveSubWindow(maker_window_);
  EXPECT_EQ(MenuBar().size(), 1u);
  // Closing it gives the editor menu 101 and its tool windows back.
  frame_->HandleCommand(kClose);
  EXPECT_EQ(frame_->ActiveDocument(), editor_window_);
  EXPECT_EQ(MenuBar().size(), 7u);
  EXPECT_TRUE(ToolsShown());
}

TEST_F(TemplateMakerFrameTest, DropsGoOnlyToTheRegionUnderTheActiveTemplateMaker) {
  OpenTemplateMaker();
  const std::string photo = PictureFile("photo.jpg", 60, 80);
  EXPECT_TRUE(frame_->DropFile(photo, OverRegion(4)));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "Do you apply to template? If No , apply to mask. / Warnning");
  answer_ = MessageAnswer::kNo;
  EXPECT_TRUE(frame_->DropFile(photo, OverRegion(4)));
  int pictures = 0;
  for (LayerEntry* e = maker().document()->first(); e != nullptr; e = e->next())
    if (e->picture() != nullptr) {
      ++pictures;
      EXPECT_EQ(e->picture()->LoadedState(), 3);
      EXPECT_EQ(e->picture()->page_rect(), maker().Regions()[4]->layer()->page_rect());
    }
  EXPECT_EQ(pictures, 1);
  // Outside the window, and with the editor active, nobody is asked.
  EXPECT_FALSE(frame_->DropFile(photo, QPoint(-5, -5)));
  const QPoint over = OverRegion(0);
  frame_->document_area()->setActiveSubWindow(editor_window_);
  EXPECT_FALSE(frame_->DropFile(photo, over));
  EXPECT_EQ(questions_.size(), 2u);
}

// A drag from the browser enters the frame away from the regions (its edge, another window) and
// must still reach the region where it ends.
TEST_F(TemplateMakerFrameTest, DragEnteringAwayFromTheRegionsStillDropsOnOne) {
  OpenTemplateMaker();
  const std::string photo = PictureFile("photo.jpg", 60, 80);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(photo))});
  const QPoint outside = editor_window_->view()->mapTo(frame_.get(), QPoint(5, 5));
  const QPoint over = OverRegion(2);

  QDragEnterEvent enter(outside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent away(outside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &away);
  EXPECT_FALSE(away.isAccepted());
  QDragMoveEvent on(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &on);
  EXPECT_TRUE(on.isAccepted());
  QDropEvent drop(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  // The question comes once the drag is over.
  EXPECT_TRUE(questions_.empty());
  QApplication::processEvents();
  EXPECT_EQ(questions_.size(), 1u);

  // With the editor active nothing is taken, wherever it enters.
  frame_->document_area()->setActiveSubWindow(editor_window_);
  QDragEnterEvent refused(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(TemplateMakerFrameTest, BrowserIsCheckedWhileShownAndUncheckedWhenClosed) {
  OpenTemplateMaker();
  frame_->HandleCommand(kBrowser);
  ASSERT_TRUE(frame_->browser().bound()) << "libPhotoBrowser3.so beside the test";
  auto* window = static_cast<QDialog*>(frame_->browser().object()->Window());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(MenuChecked(kBrowser));
  frame_->HandleCommand(kBrowser);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(MenuChecked(kBrowser));

  frame_->HandleCommand(kBrowser);
  window->close();  // by the user: message 8001 to the Template Maker window
  EXPECT_FALSE(MenuChecked(kBrowser));
  EXPECT_EQ(frame_->browser().object()->Window(), nullptr);
  // Shown again with a new window; the Template Maker's closing takes it along.
  frame_->HandleCommand(kBrowser);
  EXPECT_NE(frame_->browser().object()->Window(), nullptr);
  frame_->HandleCommand(kClose);
  EXPECT_FALSE(MenuChecked(kBrowser));
  EXPECT_EQ(frame_->browser().object()->Window(), nullptr);
  frame_.reset();
  EXPECT_EQ(ModuleLoadCount(kPhotoBrowserLibrary), 0);
}

TEST_F(TemplateMakerFrameTest, SaveTemplateWritesThePageAndSaveMaskTheMask) {
  OpenTemplateMaker();
  ASSERT_TRUE(frame_->DropFile(PictureFile("photo.bmp", 30, 40), OverRegion(0)));
  const std::string t = scratch_.File("t.bmp"), m = scratch_.File("m.bmp");
  file_answers_ = {t, m};
  frame_->HandleCommand(kSaveTemplatePicture);
  frame_->HandleCommand(kSaveMaskPicture);
  EXPECT_EQ(file_titles_, (std::vector<std::string>{"Save Template", "Save Template"}));
  auto picture = DecodePictureFile(t, 24);
  auto mask = DecodePictureFile(m, 8);
  ASSERT_TRUE(picture && mask);
  EXPECT_EQ(picture->info.bits, 24);
  EXPECT_EQ(mask->info.bits, 8);
  EXPECT_EQ(picture->info.width, 1632);
  EXPECT_EQ(picture->info.height, 2324);
  // Without a Template Maker the commands do nothing.
  frame_->HandleCommand(kClose);
  file_answers_ = {scratch_.File("none.bmp")};
  frame_->HandleCommand(kSaveTemplatePicture);
  EXPECT_EQ(file_titles_.size(), 2u);
}

}  // namespace
}  // namespace lumo::test
