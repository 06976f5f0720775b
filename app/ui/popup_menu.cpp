/*
 * Shows the items as a modal menu and returns the chosen command, which travels as the action's
 * data; an item with empty text becomes a separator.
 */
#include "app/ui/popup_menu.h"

#include <QMenu>

namespace lumo::ui {

std::optional<int> RunPopupMenu(const std::vector<MenuItem>& items, const QPoint& global,
                                QWidget* parent) {
  if (items.empty()) return std::nullopt;
  QMenu menu(parent);
  for (const MenuItem& item : items) {
    if (item.text.empty()) {
      menu.addSeparator();
      continue;
    }
    menu.addAction(QString::fromStdString(item.text))->setData(item.command);
  }
  const QAction* chosen = menu.exec(global);
  if (chosen == nullptr) return std::nullopt;
  return chosen->data().toInt();
}

}  // namespace lumo::ui
