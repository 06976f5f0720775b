#include "editor/ui/view_painting.h"

#include <QImage>
#include <QRegion>

#include "document/template_document.h"

namespace lumo {

QRect PaintViewPicture(QPainter& painter, const QRect& exposed, const Rect& origin,
                       TemplateDocument* document, const QColor& background) {
  const RasterImage* view = document != nullptr ? document->GetViewPicture() : nullptr;
  QRect picture;
  if (view != nullptr && view->bits == 24 && view->HasPixels()) {
    // The view picture's own rows, read in place: only the exposed part is converted on the way.
    const QImage image(view->pixels, view->width, view->height, view->stride,
                       QImage::Format_BGR888);
    picture = QRect(origin.left, origin.top, view->width, view->height);
    const QRect part = exposed & picture;
    if (!part.isEmpty())
      painter.drawImage(part.topLeft(), image, part.translated(-picture.topLeft()));
  }
  for (const QRect& r : QRegion(exposed) - QRegion(picture)) painter.fillRect(r, background);
  return picture;
}

}  // namespace lumo
