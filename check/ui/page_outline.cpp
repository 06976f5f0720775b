#include "check/ui/page_outline.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>

#include "check/finding_place.h"
#include "check/ui/check_dialog.h"

namespace lumo {
namespace {

const QString kOutlineName = QStringLiteral("PageOutline");

QRect ToQRect(const Rect& r) {
  return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Moves the document window holding `view` so that `rect` (view coordinates) lies inside its
// document area, where the area can show it.
void BringIntoSight(QWidget* view, const QRect& rect) {
  QMdiSubWindow* sub_window = nullptr;
  for (QWidget* w = view->parentWidget(); w != nullptr && sub_window == nullptr;
       w = w->parentWidget())
    sub_window = qobject_cast<QMdiSubWindow*>(w);
  if (sub_window == nullptr || sub_window->mdiArea() == nullptr) return;
  QWidget* area = sub_window->mdiArea()->viewport();
  const QRect in_area(view->mapTo(area, rect.topLeft()), rect.size());
  const int dx = ShiftToShow(in_area.left(), in_area.right() + 1, 0, area->width());
  const int dy = ShiftToShow(in_area.top(), in_area.bottom() + 1, 0, area->height());
  if (dx != 0 || dy != 0) sub_window->move(sub_window->pos() + QPoint(dx, dy));
}

// Moves the Check Template dialog off the outline when it covers it: beside it where the screen
// has room, else above or below it.
void MoveDialogOff(QWidget* view, const QRect& rect) {
  CheckDialog* dialog = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* found = dynamic_cast<CheckDialog*>(top); found != nullptr && found->isVisible())
      dialog = found;
  if (dialog == nullptr || dialog->screen() == nullptr) return;
  // A little room between the two reads better.
  const QRect outline =
      QRect(view->mapToGlobal(rect.topLeft()), rect.size()).adjusted(-8, -8, 8, 8);
  const QRect frame = dialog->frameGeometry();
  if (!frame.intersects(outline)) return;
  const QRect screen = dialog->screen()->availableGeometry();
  const QPoint offset = dialog->pos() - frame.topLeft();
  if (std::optional<int32_t> x = PlaceAside(outline.left(), outline.right() + 1, frame.width(),
                                            screen.left(), screen.right() + 1))
    dialog->move(QPoint(*x, frame.top()) + offset);
  else if (std::optional<int32_t> y = PlaceAside(outline.top(), outline.bottom() + 1,
                                                 frame.height(), screen.top(), screen.bottom() + 1))
    dialog->move(QPoint(frame.left(), *y) + offset);
}

}  // namespace

PageOutline::PageOutline(QWidget* view, const Rect& window_rect)
    : QWidget(view), outlined_(ToQRect(window_rect)) {
  setObjectName(kOutlineName);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(view->rect());
  view->installEventFilter(this);
  qApp->installEventFilter(this);
}

bool PageOutline::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
  } else if (event->type() == QEvent::MouseButtonPress) {
    // Choosing another finding, moving or closing the dialog keeps the outline in sight.
    // The press reaches the window object first and then the widget; the widget tells where.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && dynamic_cast<CheckDialog*>(widget->window()) == nullptr) {
      qApp->removeEventFilter(this);
      hide();
      deleteLater();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PageOutline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A light fill and a line in two colours show on any template picture.
  painter.fillRect(outlined_, QColor(255, 0, 0, 48));
  const QRect line = outlined_.adjusted(1, 1, -1, -1);
  painter.setPen(QPen(Qt::white, 3));
  painter.drawRect(line);
  QPen dashes(QColor(220, 0, 0), 3, Qt::DashLine);
  painter.setPen(dashes);
  painter.drawRect(line);
}

PageOutline* CurrentPageOutline(const QWidget* view) {
  if (view == nullptr) return nullptr;
  // A hidden one is on its way out.
  for (PageOutline* outline :
       view->findChildren<PageOutline*>(kOutlineName, Qt::FindDirectChildrenOnly))
    if (!outline->isHidden()) return outline;
  return nullptr;
}

void ClearPageOutline(QWidget* view) {
  if (view == nullptr) return;
  for (PageOutline* outline :
       view->findChildren<PageOutline*>(kOutlineName, Qt::FindDirectChildrenOnly)) {
    qApp->removeEventFilter(outline);
    outline->hide();
    outline->deleteLater();
  }
}

void ShowPageOutline(QWidget* view, const Rect& window_rect) {
  if (view == nullptr) return;
  ClearPageOutline(view);
  auto* outline = new PageOutline(view, window_rect);
  outline->show();
  outline->raise();
  BringIntoSight(view, outline->outlined());
  MoveDialogOff(view, outline->outlined());
}

}  // namespace lumo
