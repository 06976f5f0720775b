/*
 * Draws a button as one of four pictures and switches between them on mouse, leave and enable
 * events. The handlers choose a look, Show stores it and asks for a repaint, and paintEvent gets
 * the picture through Face. The events then go on to QAbstractButton, which handles the clicking.
 */
#include "widgets/icon_button.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace lumo {

IconButton::IconButton(int number, std::array<QPixmap, 4> icons, const QString& text,
                       QWidget* parent)
    : IconButton(number, FaceSource(), text, parent) {
  icons_ = std::move(icons);
  // Marking the faces as drawn stops Face from turning to the source, which is empty here.
  drawn_.fill(true);
}

IconButton::IconButton(int number, FaceSource faces, const QString& text, QWidget* parent)
    : QAbstractButton(parent), source_(std::move(faces)) {
  setObjectName(QString::number(number));
  setText(text);
  setToolTip(text);
  // Without tracking, moves arrive only while a mouse button is held, and hover would not show.
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover, false);
  if (!isEnabled()) look_ = kDisabled;
}

QSize IconButton::sizeHint() const {
  const QPixmap& normal = Face(kNormal);
  return normal.isNull() ? QSize(32, 32) : normal.deviceIndependentSize().toSize();
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap& icon = Face(look_);
  if (!icon.isNull()) painter.drawPixmap(rect(), icon);
  if (hasFocus()) {
    QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void IconButton::mouseMoveEvent(QMouseEvent* event) {
  // Only the first move after entering sets the look; leaveEvent clears the flag for the next
  // visit.
  if (!tracking_ && isEnabled()) {
    Show(event->buttons() & Qt::LeftButton ? kPressed : kHover);
    tracking_ = true;
  }
  QAbstractButton::mouseMoveEvent(event);
}

void IconButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && look_ != kPressed) Show(kPressed);
  QAbstractButton::mousePressEvent(event);
}

void IconButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Show(kHover);
  QAbstractButton::mouseReleaseEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
  tracking_ = false;
  if (isEnabled()) Show(kNormal);
  QAbstractButton::leaveEvent(event);
}

void IconButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) Show(isEnabled() ? kNormal : kDisabled);
  QAbstractButton::changeEvent(event);
}

const QPixmap& IconButton::Face(Look look) const {
  if (!drawn_[look]) {
    // Set whatever the source returns, so even a null picture is requested only once per look.
    drawn_[look] = true;
    if (source_) icons_[look] = source_(look);
  }
  return icons_[look];
}

void IconButton::Show(Look look) {
  if (look_ == look) return;
  look_ = look;
  update();
}

}  // namespace lumo
