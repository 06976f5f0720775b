#include "app/ui/icons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <optional>

#include "app/ui/baked_icons.h"

namespace lumo::ui {
namespace {

bool OnePixelPerPoint() {
  return qApp == nullptr || qApp->devicePixelRatio() == 1.0;
}

QPixmap PixmapOf(const BakedPicture& baked) {
  const QImage image(baked.pixels, baked.width, baked.height, baked.width * 4,
                     QImage::Format(baked.format));
  // As drawn: an icon without transparent pixels stays in its format with alpha.
  return QPixmap::fromImage(image, Qt::NoFormatConversion);
}

// The program icon: the sizes drawn ahead come from the build, everything else from the SVG
// icon engine, which is loaded only then. Each call does what that engine does for it.
class BakedProgramIconEngine : public QIconEngine {
 public:
  BakedProgramIconEngine() = default;
  BakedProgramIconEngine(const BakedProgramIconEngine& other) : QIconEngine(other) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // The SVG engine draws nothing at an empty size either.
    if (size.isEmpty()) return QPixmap();
    if (mode == QIcon::Normal && state == QIcon::Off && size.width() == size.height())
      if (const BakedPicture* baked = FindBakedPicture("lumo", 0, size.width()))
        return PixmapOf(*baked);
    return Svg().pixmap(size, 1.0, mode, state);
  }

  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QPixmap picture = pixmap(size, mode, state);
    return picture.isNull() ? QSize() : picture.size();
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    QSize size = rect.size();
    if (painter->device() != nullptr) size *= painter->device()->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(size, mode, state));
  }

  QIconEngine* clone() const override { return new BakedProgramIconEngine(*this); }
  QString key() const override { return QStringLiteral("BakedProgramIcon"); }

 private:
  const QIcon& Svg() {
    if (!svg_) svg_ = SvgProgramIcon();
    return *svg_;
  }

  std::optional<QIcon> svg_;
};

}  // namespace

const BakedPicture* FindBakedPicture(std::string_view name, int face, int size) {
  for (const BakedPicture& baked : BakedPictures())
    if (baked.face == face && baked.size == size && name == baked.name) return &baked;
  return nullptr;
}

QPixmap ButtonFace(const QString& base, int size, int face) {
  if (OnePixelPerPoint())
    if (const BakedPicture* baked = FindBakedPicture(base.toStdString(), face, size))
      return PixmapOf(*baked);
  return DrawButtonFace(base, size, face);
}

QIcon ProgramIcon() {
  if (!OnePixelPerPoint()) return SvgProgramIcon();
  return QIcon(new BakedProgramIconEngine);
}

}  // namespace lumo::ui
