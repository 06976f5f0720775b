#include "app/ui/icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace, as the resource's registration function is.
static void RegisterIcons() {
  Q_INIT_RESOURCE(icons);
}

namespace lumo::ui {

void EnsureIconResources() {
  static const bool registered = (RegisterIcons(), true);
  (void)registered;
}

std::array<QPixmap, 4> ButtonFaces(const QString& base, int size) {
  EnsureIconResources();
  static const char* const kFaces[] = {"_normal", "_hover", "_pressed", "_disabled"};
  const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
  std::array<QPixmap, 4> faces;
  for (size_t i = 0; i < faces.size(); ++i) {
    QSvgRenderer svg(QStringLiteral(":/icons/") + base + QLatin1String(kFaces[i]) + ".svg");
    QPixmap face(QSize(size, size) * ratio);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    faces[i] = face;
  }
  return faces;
}

QIcon ProgramIcon() {
  EnsureIconResources();
  return QIcon(QStringLiteral(":/icons/lumo.svg"));
}

}  // namespace lumo::ui
