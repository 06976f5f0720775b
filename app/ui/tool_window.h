#pragma once
// A tool window: a dockable strip of IconButtons whose clicks reach the frame as command numbers.
// The buttons form a row when docked at the top or bottom and a column at the sides.

#include <QDockWidget>
#include <vector>

#include "app/ui/tool_window_layout.h"
#include "widgets/icon_button.h"

namespace lumo::ui {

class ToolWindow : public QDockWidget {
  Q_OBJECT

 public:
  ToolWindow(ToolWindowKind kind, QWidget* parent);

  ToolWindowKind kind() const { return table_.kind; }
  const ToolWindowTable& table() const { return table_; }
  Qt::DockWidgetArea InitialArea() const;
  // The button's command number.
  static int CommandOf(const IconButton* button);
  // Unknown command numbers are ignored.
  void EnableButton(int command, bool enabled);
  IconButton* Button(int command) const;
  const std::vector<IconButton*>& buttons() const { return buttons_; }
  int side() const { return side_; }
  bool arranged_as_row() const { return row_; }
  int docked_thickness() const { return thickness_; }

 signals:
  void commandClicked(int command);
  // The close box hid the window.
  void closedByUser();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Where the window kit put the window after a drag.
  void MovedTo(int side);
  void Arrange(bool row);
  void ApplySizes();
  // How wide the title bar must be to show the whole caption beside its buttons.
  int TitleBarWidth() const;

  const ToolWindowTable& table_;
  QWidget* strip_;
  std::vector<IconButton*> buttons_;
  int side_;
  bool row_;
  int thickness_;
};

// The docking side code of a dock area; floating for none.
int SideOf(Qt::DockWidgetArea area);

}  // namespace lumo::ui
