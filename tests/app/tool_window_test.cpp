// The tool windows: where the buttons go at each docking side, how small the windows may become,
// and how an icon button's face follows the mouse and its enabled state.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionDockWidget>
#include <QTest>
#include <optional>

#include "app/ui/tool_window.h"
#include "app/ui/tool_window_layout.h"
#include "tests/app/frame_fixture.h"

namespace lumo::test {
namespace {

using ui::ButtonPlace;
using ui::ToolWindowKind;

// Checks button placement at two levels: first the layout functions alone, fed with plain sizes,
// then the real tool windows docked in a frame. Positions are split into x and y lists, so the
// coordinate that runs along a row or column is compared apart from the one that stays constant
// across it. Live buttons are turned into the same ButtonPlace form, which lets both levels share
// these helpers. The later tests measure the title bar after layout has settled, and feed one
// button a sequence of mouse events in which each step starts from the face the previous one left.
std::vector<int> Xs(const std::vector<ButtonPlace>& places) {
  std::vector<int> xs;
  for (const ButtonPlace& p : places) xs.push_back(p.x);
  return xs;
}
std::vector<int> Ys(const std::vector<ButtonPlace>& places) {
  std::vector<int> ys;
  for (const ButtonPlace& p : places) ys.push_back(p.y);
  return ys;
}

TEST(ToolWindowLayoutTest, ButtonsRearrangeIntoRowsAndColumns) {
  const struct {
    const char* name;
    ToolWindowKind kind;
    bool row;
    int size;
    // Expected coordinates in the direction the buttons run. Neighbours are 50 apart, but Add
    // Tools has a step of 65 after its fourth and eighth buttons: 160 to 225 and 375 to 440 in the
    // row.
    std::vector<int> along;
    int across;
  } cases[] = {
      {"Add Tools at the top",
       ToolWindowKind::kAddTools,
       true,
       45,
       {10, 60, 110, 160, 225, 275, 325, 375, 440, 490, 540},
       0},
      {"Add Tools at a side",
       ToolWindowKind::kAddTools,
       false,
       45,
       {5, 55, 105, 155, 220, 270, 320, 370, 435, 485, 535},
       15},
      {"Image Tools at a side", ToolWindowKind::kImageTools, false, 40, {0, 50, 100, 150, 200}, 10},
      {"Image Tools at the top", ToolWindowKind::kImageTools, true, 40, {10, 60, 110, 160, 210}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto places = ui::ArrangeButtons(c.kind, c.row, c.size, c.size);
    // In a row x advances and y is constant; in a column the two swap roles, so the same pair of
    // checks serves both.
    EXPECT_EQ(c.row ? Xs(places) : Ys(places), c.along);
    EXPECT_EQ(c.row ? Ys(places) : Xs(places), std::vector<int>(c.along.size(), c.across));
  }
  EXPECT_EQ(ui::DockedThicknessFor(true), 50);
  EXPECT_EQ(ui::DockedThicknessFor(false), 70);
}

TEST(ToolWindowLayoutTest, MinimumSizesComeFromTheFirstButton) {
  // Image Tools: long side (w + 12) x 5, short side h + 30; Add Tools: short w + 35, long h x 11
  // + 140.
  EXPECT_EQ(ui::MinimumSize(ToolWindowKind::kImageTools, true, 40, 40), (ui::WindowSize{260, 70}));
  // A column swaps the two sides of the row: (40 + 12) x 5 = 260 becomes the height and 40 + 30 =
  // 70 the width.
  EXPECT_EQ(ui::MinimumSize(ToolWindowKind::kImageTools, false, 40, 40), (ui::WindowSize{70, 260}));
  // Width 45 + 35 = 80, height 45 x 11 + 140 = 635.
  EXPECT_EQ(ui::MinimumSize(ToolWindowKind::kAddTools, false, 45, 45), (ui::WindowSize{80, 635}));
  EXPECT_EQ(ui::MinimumSize(ToolWindowKind::kAddTools, true, 45, 45), (ui::WindowSize{635, 80}));
  // Each side is raised on its own: 400 already exceeds 70 and stays, while 200 grows to 260.
  EXPECT_EQ(ui::RaiseToMinimum({400, 200}, {70, 260}), (ui::WindowSize{400, 260}));
}

std::vector<ButtonPlace> Places(const ui::ToolWindow& tools) {
  std::vector<ButtonPlace> places;
  for (const IconButton* b : tools.buttons()) places.push_back({b->x(), b->y()});
  return places;
}

TEST_F(FrameTest, DockingAtAnotherSideRearrangesTheButtons) {
  ui::MainFrame& frame = MakeFrame();
  ui::ToolWindow& add = *frame.add_tools();
  ui::ToolWindow& image = *frame.image_tools();
  // As made: the table's positions, Add Tools on the left and Image Tools at the top.
  EXPECT_EQ(Ys(Places(add)),
            (std::vector<int>{5, 55, 105, 155, 220, 270, 320, 370, 435, 500, 550}));
  EXPECT_EQ(Xs(Places(image)), (std::vector<int>{10, 60, 110, 160, 210}));
  // The starting arrangement is not the computed column: its last two buttons are at 500 and 550
  // instead of 485 and 535, and it is 80 thick instead of 70. Rearranging at start-up would break
  // these checks.
  EXPECT_EQ(add.docked_thickness(), 80);

  // No events are processed before the checks, so the buttons must have moved by the time
  // addDockWidget returns.
  frame.addDockWidget(Qt::TopDockWidgetArea, &add);
  EXPECT_EQ(add.side(), ui::kSideTop);
  EXPECT_EQ(Xs(Places(add)),
            (std::vector<int>{10, 60, 110, 160, 225, 275, 325, 375, 440, 490, 540}));
  EXPECT_EQ(Ys(Places(add)), std::vector<int>(11, 0));
  EXPECT_EQ(add.docked_thickness(), 50);
  EXPECT_EQ(add.widget()->maximumHeight(), 50);

  frame.addDockWidget(Qt::LeftDockWidgetArea, &image);
  EXPECT_EQ(Ys(Places(image)), (std::vector<int>{0, 50, 100, 150, 200}));
  EXPECT_EQ(Xs(Places(image)), std::vector<int>(5, 10));
  EXPECT_EQ(image.docked_thickness(), 70);

  // Between two sides of the same direction nothing moves.
  frame.addDockWidget(Qt::BottomDockWidgetArea, &add);
  // The fifth button is the first one after a wider step, so 225 rather than 210 also shows that
  // the grouping survived.
  EXPECT_EQ(Xs(Places(add))[4], 225);

  // Floating, the window keeps its arrangement and may not become smaller than it.
  image.setFloating(true);
  EXPECT_EQ(image.side(), ui::kSideFloating);
  // These are the limits of the column it had on the left, 40 + 30 = 70 wide and (40 + 12) x 5 =
  // 260 high, although no docking side applies any more.
  EXPECT_GE(image.widget()->minimumWidth(), 70);
  EXPECT_GE(image.widget()->minimumHeight(), 260);
}

// The room the style gives the caption's text in the title bar across the top of a docked window,
// as the window is laid out now.
int TitleTextRoom(const QDockWidget& dock) {
  QStyleOptionDockWidget option;
  option.initFrom(&dock);
  // The title bar is taken as the strip above the content widget, so the result means something
  // only when that widget starts below 0; the caller asserts this first.
  option.rect = QRect(0, 0, dock.width(), dock.widget()->geometry().top());
  option.title = dock.windowTitle();
  // The style sets aside room for the close and float buttons according to these flags. Leaving
  // them unset would overstate the space for the text.
  option.closable = dock.features().testFlag(QDockWidget::DockWidgetClosable);
  option.floatable = dock.features().testFlag(QDockWidget::DockWidgetFloatable);
  option.movable = dock.features().testFlag(QDockWidget::DockWidgetMovable);
  return dock.style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &option, &dock).width();
}

TEST_F(FrameTest, ADockedColumnShowsItsWholeTitle) {
  ui::MainFrame& frame = MakeFrame();
  frame.resize(1200, 900);
  // The widths are real only once the frame is shown and laid out.
  frame.show();
  ui::ToolWindow& add = *frame.add_tools();
  ui::ToolWindow& image = *frame.image_tools();
  const struct {
    const char* name;
    ui::ToolWindow* window;
    std::optional<Qt::DockWidgetArea> area;  // none: as the frame made it
  } cases[] = {
      {"Add Tools as made", &add, std::nullopt},
      {"Image Tools on the left", &image, Qt::LeftDockWidgetArea},
      {"Add Tools on the right", &add, Qt::RightDockWidgetArea},
  };
  // The cases build on each other: Image Tools joins the left side while Add Tools is still there,
  // and Add Tools moves to the right afterwards.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.area) frame.addDockWidget(*c.area, c.window);
    // Handling one layout event can post another, so several passes let the geometry settle before
    // it is measured.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_FALSE(c.window->isFloating());
    ASSERT_GT(c.window->widget()->geometry().top(), 0) << "no title bar across the top";
    const QString title = c.window->windowTitle();
    // elidedText returns the title unchanged when it fits and shortens it with an ellipsis
    // otherwise, so equality means that the whole title is visible.
    EXPECT_EQ(c.window->fontMetrics()
                  .elidedText(title, Qt::ElideRight, TitleTextRoom(*c.window))
                  .toStdString(),
              title.toStdString());
  }
}

// Sends one mouse event straight to the button, as the window system would.
void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
  // `button` is the one that caused the event and `held` the state after it: a press lists the
  // left button in both, a release no longer holds it, and a move has no causing button.
  QMouseEvent event(type, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), button, held,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}
void Leave(QWidget* w) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(w, &event);
}

TEST_F(FrameTest, AButtonsFaceFollowsTheMouseAndItsEnabledState) {
  ui::MainFrame& frame = MakeFrame();
  NewDocument(0);
  // The spy has to exist before the first click, since it records only signals emitted after its
  // creation.
  QSignalSpy clicks(frame.add_tools(), &ui::ToolWindow::commandClicked);
  IconButton& button = *frame.add_tools()->Button(30001);
  using Face = IconButton::Look;
  EXPECT_EQ(button.look(), Face::kNormal);
  EXPECT_EQ(button.size(), QSize(45, 45));
  EXPECT_EQ(frame.image_tools()->Button(20001)->size(), QSize(40, 40));
  EXPECT_EQ(button.text().toStdString(), "Add Lumo Template");
  EXPECT_EQ(frame.add_tools()->Button(30011)->toolTip().toStdString(),
            "Download & Upload the File from Vexa Printer");
  EXPECT_EQ(frame.add_tools()->Button(30005)->toolTip().toStdString(), "Add a Group-A Photo");

  // No enter event is sent; the move alone must bring up the hover face.
  Mouse(&button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(button.look(), Face::kHover);
  Mouse(&button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(button.look(), Face::kPressed);
  Mouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  // The pointer is still over the button after the release, so the face goes back to hover and not
  // to normal.
  EXPECT_EQ(button.look(), Face::kHover);
  ASSERT_EQ(clicks.count(), 1);
  EXPECT_EQ(clicks[0][0].toInt(), 30001);
  // The dialog's title shows that the frame carried out the command, beyond the signal being
  // emitted.
  EXPECT_EQ(file_titles_, std::vector<std::string>{"Open Lumo Template"});
  Leave(&button);
  EXPECT_EQ(button.look(), Face::kNormal);

  // Coming in with the button held shows it pressed.
  Mouse(&button, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(button.look(), Face::kPressed);
  Leave(&button);

  // Disabled, nothing the mouse does changes the face.
  button.setEnabled(false);
  EXPECT_EQ(button.look(), Face::kDisabled);
  Mouse(&button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
  Mouse(&button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  Mouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  // Qt withholds mouse events from a disabled widget but still delivers Leave, so the button
  // itself must keep its disabled face here.
  Leave(&button);
  EXPECT_EQ(button.look(), Face::kDisabled);
  // Still the single click from before the button was disabled.
  EXPECT_EQ(clicks.count(), 1);
  button.setEnabled(true);
  EXPECT_EQ(button.look(), Face::kNormal);
}

}  // namespace
}  // namespace lumo::test
