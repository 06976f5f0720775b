#include "templatemaker/ui/template_maker_widget.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "templatemaker/template_maker_browser.h"

namespace lumo {

TemplateMakerWidget::TemplateMakerWidget(TemplateMaker& maker, QWidget* parent)
    : QWidget(parent), maker_(maker) {
  setObjectName(QStringLiteral("TemplateMakerView"));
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
  TemplateDocument* document = maker_.document();
  const RasterImage* view = document != nullptr ? document->GetViewPicture() : nullptr;
  QRect picture;
  if (view != nullptr && view->bits == 24 && view->HasPixels()) {
    const QImage image(view->pixels, view->width, view->height, view->stride,
                       QImage::Format_BGR888);
    picture = QRect(origin.left, origin.top, view->width, view->height);
    const QRect part = exposed & picture;
    if (!part.isEmpty())
      painter.drawImage(part.topLeft(), image, part.translated(-picture.topLeft()));
  }
  const QColor background = palette().color(QPalette::Window);
  for (const QRect& r : QRegion(exposed) - QRegion(picture)) painter.fillRect(r, background);
}

void TemplateMakerWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  maker_.Resize(width(), height());
  update();
}

bool TemplateMakerWidget::event(QEvent* event) {
  if (event->type() == QEvent::Type(kBrowserClosedMessage)) {
    if (on_browser_closed) on_browser_closed();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace lumo
