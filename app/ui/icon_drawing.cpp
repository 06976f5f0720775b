/*
 * Draws the embedded SVG files as pixmaps and icons, making sure on each path that their resource
 * is registered before a file is looked up.
 */
#include "app/ui/icon_drawing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace, as the resource's registration function is.
static void RegisterIcons() {
  Q_INIT_RESOURCE(icons);
}

namespace lumo::ui {

void EnsureIconResources() {
  // The comma gives the void call a value for the static to hold.
  static const bool registered = (RegisterIcons(), true);
  (void)registered;
}

QPixmap DrawButtonFace(const QString& base, int size, int face) {
  EnsureIconResources();
  static const char* const kFaces[] = {"_normal", "_hover", "_pressed", "_disabled"};
  if (face < 0 || face > 3) return QPixmap();
  // At size 20 and ratio 2 the pixmap holds 40 by 40 pixels, but the painter still works in 0 to
  // 20.
  const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
  QSvgRenderer svg(QStringLiteral(":/icons/") + base + QLatin1String(kFaces[face]) + ".svg");
  QPixmap picture(QSize(size, size) * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter, QRectF(0, 0, size, size));
  painter.end();
  return picture;
}

QIcon SvgProgramIcon() {
  EnsureIconResources();
  return QIcon(QStringLiteral(":/icons/lumo.svg"));
}

}  // namespace lumo::ui
