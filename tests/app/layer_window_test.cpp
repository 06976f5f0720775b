// The Layer window as the user sees it: its columns, the rows of the active document with their
// check boxes, numbers and group colours, a check change reaching the document, and the
// right-click Delete that only picture rows offer.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTreeView>

#include "app/ui/layer_window_widget.h"
#include "document/template_document.h"
#include "editor/commands.h"
#include "tests/app/frame_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::command;

class LayerWindowTest : public FrameTest {
 protected:
  // A document with a template, a mask and two group-A frames.
  ui::MainFrame& MakeDocument() {
    ui::MainFrame& frame = MakeFrame();
    NewDocument(0);
    file_answers_.push_back(PictureFile("template.jpg", 300, 450));
    frame.HandleCommand(kAddTemplate);
    file_answers_.push_back(PictureFile("mask.jpg", 300, 450));
    frame.HandleCommand(kAddMask);
    // Frames smaller than the page, as the user would have sized them.
    EXPECT_TRUE(frame.ActiveEditor()->AddPhotoFrame({100, 120, 400, 520}, 1));
    EXPECT_TRUE(frame.ActiveEditor()->AddPhotoFrame({500, 120, 800, 520}, 1));
    EXPECT_TRUE(messages_.empty());
    return frame;
  }

  QAbstractItemModel& Shown() { return *frame_->layer_window()->view()->model(); }
  std::string Cell(int row, int column) {
    return Shown().index(row, column).data().toString().toStdString();
  }
  bool Checked(int row) {
    return Shown().index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  void SetChecked(int row, bool on) {
    Shown().setData(Shown().index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }
};

TEST_F(LayerWindowTest, ShowsTheColumnsAndTheRowsOfTheDocument) {
  MakeDocument();
  QAbstractItemModel& shown = Shown();
  std::vector<std::string> titles;
  for (int c = 0; c < shown.columnCount(); ++c)
    titles.push_back(shown.headerData(c, Qt::Horizontal).toString().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Show", "Layer", "left", "top", "Width", "Height"}));
  EXPECT_EQ(frame_->layer_window()->windowTitle().toStdString(), "Layer Window");
  // The names are shown whole, the longest included; the check boxes give up the room.
  const QTreeView* view = frame_->layer_window()->view();
  EXPECT_GE(view->columnWidth(1), 60);
  EXPECT_GT(view->columnWidth(1), view->fontMetrics().horizontalAdvance("WaterMark") + 6);
  EXPECT_EQ(view->columnWidth(0) + view->columnWidth(1), 110);

  const std::vector<LayerRow>& rows = frame_->layer_rows().rows();
  ASSERT_EQ(shown.rowCount(), 5);
  ASSERT_EQ(rows.size(), 5u);
  const char* names[] = {"All", "Template", "Mask", "Group A", "Group A"};
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Cell(r, 1), names[r]);
    EXPECT_EQ(Cell(r, 0), "");
    EXPECT_EQ(Checked(r), rows[size_t(r)].checked);
    for (int c = 2; c < 6; ++c) {
      const std::string* numbers[] = {&rows[size_t(r)].left, &rows[size_t(r)].top,
                                      &rows[size_t(r)].width, &rows[size_t(r)].height};
      EXPECT_EQ(Cell(r, c), *numbers[c - 2]);
    }
  }
  // The page's size on the "All" row, a frame's geometry on its own row, in red for group A.
  EXPECT_FALSE(Cell(0, 4).empty());
  EXPECT_TRUE(Cell(0, 2).empty());
  EXPECT_EQ(Cell(3, 2) + "," + Cell(3, 3) + "," + Cell(3, 4) + "," + Cell(3, 5), "100,120,300,400");
  EXPECT_EQ(shown.index(3, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_FALSE(shown.index(1, 1).data(Qt::ForegroundRole).isValid());
}

TEST_F(LayerWindowTest, ACheckChangeReachesTheDocument) {
  MakeDocument();
  TemplateDocument* document = frame_->ActiveEditor()->document();
  const LayerEntry* templ = document->FindLayer(kTemplateName);
  ASSERT_NE(templ, nullptr);
  SetChecked(0, true);
  ASSERT_TRUE(Checked(0));
  SetChecked(2, false);  // "Mask"
  EXPECT_FALSE(Checked(2));
  EXPECT_FALSE(Checked(0));
  EXPECT_EQ(templ->layer()->visibility(), kShowPicture);
  SetChecked(0, true);
  for (int r = 0; r < 5; ++r) EXPECT_TRUE(Checked(r)) << r;
  EXPECT_EQ(templ->layer()->visibility(), kShowPicture | kShowMask);
}

TEST_F(LayerWindowTest, OnlyPictureRowsOfferDelete) {
  MakeDocument();
  ui::LayerWindowWidget& window = *frame_->layer_window();
  QTreeView& view = *window.view();
  std::vector<std::vector<MenuItem>> menus;
  window.run_menu = [&](const std::vector<MenuItem>& items, const QPoint&) {
    menus.push_back(items);
    return std::optional<int>(items.front().command);
  };
  const auto right_click = [&](int row) {
    window.OpenRowMenu(view.visualRect(view.model()->index(row, 1)).center());
  };
  right_click(0);  // "All"
  right_click(3);  // a frame
  EXPECT_TRUE(menus.empty());
  right_click(2);  // "Mask"
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].size(), 1u);
  EXPECT_EQ(menus[0][0].text, "Delete");
  EXPECT_EQ(menus[0][0].command, kMessageDeleteLayer);
  // The whole "Template" layer went, so both of its rows did.
  std::vector<std::string> names;
  for (int r = 0; r < view.model()->rowCount(); ++r) names.push_back(Cell(r, 1));
  EXPECT_EQ(names, (std::vector<std::string>{"All", "Group A", "Group A"}));
  EXPECT_EQ(frame_->ActiveEditor()->document()->FindLayer(kTemplateName), nullptr);
}

}  // namespace
}  // namespace lumo::test
