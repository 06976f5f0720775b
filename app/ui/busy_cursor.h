#pragma once
// The platform's busy cursor for the length of a scope; the cursor before it comes back however
// the scope is left.

#include <QApplication>
#include <QCursor>

namespace lumo::ui {

class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace lumo::ui
