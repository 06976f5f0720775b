#pragma once
// The Layer window: a floating dock window that shows the rows of a LayerWindowModel with their
// check boxes and reports the user's check changes and the right-click Delete back to it.

#include <QDockWidget>

#include "app/ui/popup_menu.h"

class QTreeView;

namespace lumo {
class LayerWindowModel;
}

namespace lumo::ui {

class LayerRowsTable;

class LayerWindowWidget : public QDockWidget {
  Q_OBJECT

 public:
  LayerWindowWidget(LayerWindowModel& model, QWidget* parent);
  ~LayerWindowWidget() override;

  QTreeView* view() const { return view_; }
  // A right click at a point of the list's viewport.
  void OpenRowMenu(const QPoint& at);
  // Runs the row menu; tests answer it instead.
  MenuRunner run_menu;

 signals:
  // The close box hid the window.
  void closedByUser();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The names column as wide as its longest name, the room taken from the check box column.
  void FitNameColumn();

  LayerWindowModel& model_;
  LayerRowsTable* table_;
  QWidget* holder_;
  QTreeView* view_;
};

}  // namespace lumo::ui
