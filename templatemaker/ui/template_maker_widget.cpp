/*
 * Shows a TemplateMaker's view and passes the widget's size back to it. The maker is held by
 * reference and must outlive the widget.
 */
#include "templatemaker/ui/template_maker_widget.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "editor/ui/view_painting.h"
#include "templatemaker/template_maker_browser.h"

namespace lumo {

TemplateMakerWidget::TemplateMakerWidget(TemplateMaker& maker, QWidget* parent)
    : QWidget(parent), maker_(maker) {
  setObjectName(QStringLiteral("TemplateMakerView"));
  // Qt then no longer clears the background, so paintEvent has to cover the whole exposed area,
  // which is why it passes the window colour along.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  setWindowTitle(QString::fromStdString(maker_.title()));
}

QSize TemplateMakerWidget::sizeHint() const {
  const Rect& view = maker_.view_origin();
  return QSize(view.Width() + 20, view.Height() + 20);
}

void TemplateMakerWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect exposed = event->rect();
  const Rect& origin = maker_.view_origin();
  PaintViewPicture(painter, exposed, origin, maker_.document(), palette().color(QPalette::Window));
}

void TemplateMakerWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The view is centred before the repaint is requested, so painting uses the new origin.
  maker_.Resize(width(), height());
  update();
}

bool TemplateMakerWidget::event(QEvent* event) {
  // 8001 lies in Qt's range for user events, so it cannot collide with a built-in type. It counts
  // as handled even when no callback is set.
  if (event->type() == QEvent::Type(kBrowserClosedMessage)) {
    if (on_browser_closed) on_browser_closed();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace lumo
