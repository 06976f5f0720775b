// Check Template in the desktop program: the dialog's list, the menu command on the active
// document, and the question before Save.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMdiArea>
#include <QTest>

#include "app/ui/document_window.h"
#include "check/finding_place.h"
#include "check/ui/check_dialog.h"
#include "check/ui/page_outline.h"
#include "editor/commands.h"
#include "editor/editor_window.h"
#include "tests/app/frame_fixture.h"
#include "tests/check/check_fixture.h"

namespace lumo {
namespace {

using namespace lumo::command;

// A negative frame number leaves f.frame unset, which makes a finding that has no frame to select.
Finding Made(FindingLevel level, FindingCode code, const char* text, int frame = -1) {
  Finding f;
  f.level = level;
  f.code = code;
  f.text = text;
  if (frame >= 0) f.frame = CheckedFrame{frame, 1, Rect{0, 0, 10, 10}};
  return f;
}

// The error is passed in last and must still be listed first, while the two warnings keep their
// order.
TEST(CheckDialogTest, ErrorsComeFirstAndAClickHandsOverFramesAndHoles) {
  std::vector<std::string> selected;
  Finding hole = Made(FindingLevel::kError, FindingCode::kHoleWithoutFrame, "hole");
  hole.region = Rect{0, 1300, 300, 1600};
  CheckDialog dialog(
      {Made(FindingLevel::kWarning, FindingCode::kGroupGap, "gap"),
       Made(FindingLevel::kWarning, FindingCode::kFrameWithoutHole, "opaque", 2), hole},
      [&](const Finding& f) { selected.push_back(test::Described(f)); });
  QListWidget* list = dialog.list();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text().toStdString(), "hole");
  EXPECT_EQ(list->item(1)->text().toStdString(), "gap");
  EXPECT_EQ(list->item(0)->toolTip().toStdString(), "error hole-without-frame");
  dialog.show();
  // The clicks go to the viewport because visualItemRect gives its coordinates. Row 1, the gap,
  // has neither frame nor region, so its click hands over nothing and three clicks leave two
  // entries.
  for (int row : {0, 1, 2}) {
    const QRect at = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
  }
  EXPECT_EQ(selected, (std::vector<std::string>{"error hole-without-frame region 0,1300,300,1600",
                                                "warning frame-without-hole frame 2"}));
}

TEST(PageOutlineTest, StaysUntilAPressOutsideTheCheckDialog) {
  QWidget view;
  view.resize(400, 300);
  view.show();
  CheckDialog dialog({}, {});
  dialog.show();
  ShowPageOutline(&view, {10, 20, 110, 70});
  ASSERT_NE(CurrentPageOutline(&view), nullptr);
  // Right and bottom are exclusive: 10 to 110 and 20 to 70 make an outline of 100 x 50.
  EXPECT_EQ(CurrentPageOutline(&view)->outlined(), QRect(10, 20, 100, 50));
  EXPECT_EQ(CurrentPageOutline(&view)->geometry(), view.rect());
  // Another finding replaces it; one outline at a time.
  ShowPageOutline(&view, {30, 40, 60, 90});
  // Deferred deletions wait for an event loop, which the test does not run. Without this line the
  // replaced outline could still be counted as a child.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view.findChildren<PageOutline*>().size(), 1);
  EXPECT_EQ(CurrentPageOutline(&view)->outlined(), QRect(30, 40, 30, 50));
  // The view follows a resize.
  view.resize(500, 350);
  EXPECT_EQ(CurrentPageOutline(&view)->geometry(), view.rect());
  // The dialog steps off an outline it covers.
  const QRect outline(view.mapToGlobal(QPoint(30, 40)), QSize(30, 50));
  // Ten pixels up and left of the outline, so that the dialog covers its corner. The assertion
  // below proves the overlap first; otherwise the later check could pass without the dialog having
  // moved.
  dialog.move(outline.topLeft() - QPoint(10, 10));
  ASSERT_TRUE(dialog.frameGeometry().intersects(outline));
  ShowPageOutline(&view, {30, 40, 60, 90});
  EXPECT_FALSE(dialog.frameGeometry().intersects(outline)) << "dialog at " << dialog.x();

  // Through the windows, as the platform delivers a click: the window object sees it first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // The position is relative to the dialog's own window, so this press is inside the dialog and
  // must leave the outline alone.
  QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_NE(CurrentPageOutline(&view), nullptr) << "a press in the dialog keeps it";
  // 35, 45 lies within the outline itself, which runs from 30, 40 to 60, 90: even a press on the
  // marked place ends it.
  QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, QPoint(35, 45));
  EXPECT_EQ(CurrentPageOutline(&view), nullptr) << "the next press on the page ends it";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.findChildren<PageOutline*>().isEmpty());
}

class CheckFrameTest : public test::FrameTest {
 protected:
  // A 4x6 document whose mask has two holes, the first under a frame of group A.
  EditorWindow& DocumentWithAnUncoveredHole() {
    MakeFrame();
    NewDocument(0);
    EditorWindow* editor = frame()->ActiveEditor();
    EXPECT_NE(editor, nullptr);
    // Picture and mask have the same size, and the hole coordinates are pixels of that size.
    PlainPicture picture = test::FlatPicture(1632, 2448, 24, 180);
    PlainPicture mask =
        test::HoleMask(1632, 2448, {{200, 240, 1432, 1140}, {200, 1300, 1432, 2200}});
    EXPECT_TRUE(editor->SetTemplatePictures(picture.get(), mask.get()));
    return *editor;
  }
};

TEST_F(CheckFrameTest, CheckTemplateShowsTheFindingsAndSelectsTheirFrames) {
  MakeFrame();
  // The command needs a document: disabled in the empty frame, enabled once one is open.
  EXPECT_FALSE(MenuEnabled(kCheckTemplate));
  NewDocument(0);
  ASSERT_TRUE(MenuEnabled(kCheckTemplate));
  EditorWindow* editor = frame()->ActiveEditor();
  // The 4x6 photo page has no preset frames; these two of groups A and C overlap.
  ASSERT_TRUE(editor->AddPhotoFrame({0, 0, 100, 100}, 1));
  // Groups 1 and 3 leave out 2, which accounts for the group gap, and the square from 50 to 100
  // lies in both frames, which accounts for the overlap.
  ASSERT_TRUE(editor->AddPhotoFrame({50, 50, 150, 150}, 3));
  // Clears the selection left by adding the frames, so that whatever is selected at the end was
  // selected by the command.
  editor->document()->SelectEntry(nullptr);
  frame()->ActionsFor(kCheckTemplate).front()->trigger();
  // One entry for each time the check dialog was asked for, so the command must have opened it
  // exactly once.
  ASSERT_EQ(checked_findings_.size(), 1u);
  std::vector<std::string> codes;
  for (const Finding& f : checked_findings_[0]) codes.emplace_back(FindingCodeName(f.code));
  EXPECT_EQ(codes, (std::vector<std::string>{"group-gap", "frames-overlap"}));
  // The stand-in clicked the overlap, which names the first frame.
  ASSERT_NE(editor->document()->selected(), nullptr);
  EXPECT_EQ(editor->document()->selected(), editor->document()->FindLayer("Shape"));
}

TEST_F(CheckFrameTest, AHoleWithoutAFrameIsOutlinedWhereTheDocumentAreaShowsIt) {
  EditorWindow& editor = DocumentWithAnUncoveredHole();
  // Covers the first hole exactly, which leaves the hole from 1300 to 2200 as the one without a
  // frame.
  ASSERT_TRUE(editor.AddPhotoFrame({200, 240, 1432, 1140}, 1));
  ui::DocumentWindow* window = frame()->ActiveDocument();
  QWidget* area = frame()->document_area()->viewport();
  // The window is pushed up until the hole at 200, 1300 - 1432, 2200 lies above the area.
  window->move(window->x(), -window->height() + 20);
  // Takes the dialog's place and calls select at once for the uncovered hole, as a click on that
  // line would.
  frame()->dialogs().check_template = [](QWidget*, const std::vector<Finding>& findings,
                                         const std::function<void(const Finding&)>& select) {
    for (const Finding& f : findings)
      if (f.code == FindingCode::kHoleWithoutFrame) select(f);
  };
  frame()->HandleCommand(kCheckTemplate);
  PageOutline* outline = CurrentPageOutline(window->view());
  ASSERT_NE(outline, nullptr);
  // The expected place is worked out after the command from the document's zoom and view origin,
  // so the test holds for any zoom the window chose.
  const Rect expected =
      PageRegionInWindow({200, 1300, 1432, 2200}, editor.document()->zoom(), editor.view_origin());
  // QRect built from two points includes the second one, hence the minus 1: a region from 30 to 60
  // ends at pixel 59 and is 30 wide.
  EXPECT_EQ(outline->outlined(), QRect(QPoint(expected.left, expected.top),
                                       QPoint(expected.right - 1, expected.bottom - 1)));
  // The outline is known in view coordinates; mapping it to the document area's viewport shows
  // whether the window was moved far enough for the whole hole to be visible.
  const QRect seen(window->view()->mapTo(area, outline->outlined().topLeft()),
                   outline->outlined().size());
  EXPECT_TRUE(area->rect().contains(seen)) << "moved into sight";
}

TEST_F(CheckFrameTest, SaveAsksOnceBeforeSavingErrors) {
  EditorWindow& editor = DocumentWithAnUncoveredHole();
  ASSERT_TRUE(editor.AddPhotoFrame({200, 240, 1432, 1140}, 1));
  // The steps run in order on one document and the counts add up. The refused save in step 1 does
  // not count as an answer, so step 2 asks again. In step 3 save_anyway_ is false, yet the file
  // dialog opens, which shows that the question was not put a third time.
  const struct {
    const char* step;
    bool answer;
    size_t warnings;      // questions so far
    size_t save_dialogs;  // file dialogs so far
  } steps[] = {
      {"Cancel keeps the file dialog away", false, 1, 0},
      {"Save anyway goes on to the file dialog", true, 2, 1},
      {"the same errors are not asked about again", false, 2, 2},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    save_anyway_ = s.answer;
    frame()->HandleCommand(kSave);
    EXPECT_EQ(save_warnings_.size(), s.warnings);
    EXPECT_EQ(file_titles_.size(), s.save_dialogs);
  }
  // The question must name the place of the uncovered hole, whose left and top are 200 and 1300.
  EXPECT_NE(save_warnings_[0].find("200, 1300"), std::string::npos) << save_warnings_[0];
}

}  // namespace
}  // namespace lumo
