#include "app/ui/icon_caching_style.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyleOption>
#include <functional>
#include <optional>

namespace lumo::ui {
namespace {

// An icon made by `make` when it is first needed; every answer is the made icon's.
class DeferredIconEngine : public QIconEngine {
 public:
  explicit DeferredIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Made().pixmap(size, 1.0, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QPixmap picture = pixmap(size, mode, state);
    return picture.isNull() ? QSize() : picture.size();
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Made().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Made().availableSizes(mode, state);
  }
  QString iconName() override { return Made().name(); }
  bool isNull() override { return Made().isNull(); }
  QIconEngine* clone() const override { return new DeferredIconEngine(*this); }
  QString key() const override { return QStringLiteral("DeferredIcon"); }

 private:
  const QIcon& Made() {
    if (!made_) made_ = make_();
    return *made_;
  }

  std::function<QIcon()> make_;
  std::optional<QIcon> made_;
};

bool RightToLeft(const QStyleOption* option) {
  return option != nullptr ? option->direction == Qt::RightToLeft
                           : QGuiApplication::isRightToLeft();
}

}  // namespace

IconCachingStyle::IconCachingStyle() {
  fusion_ = baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

QIcon IconCachingStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                     const QWidget* widget) const {
  switch (icon) {
    case SP_TitleBarNormalButton:
    case SP_TitleBarCloseButton:
    case SP_DockWidgetCloseButton: {
      // Fusion draws these from fixed pictures, whatever the option and the widget.
      if (!fusion_) break;
      const std::pair<int, bool> key{int(icon), RightToLeft(option)};
      auto kept = kept_.find(key);
      if (kept == kept_.end())
        kept = kept_.emplace(key, QProxyStyle::standardIcon(icon, option, widget)).first;
      return kept->second;
    }
    case SP_ToolBarHorizontalExtensionButton:
    case SP_ToolBarVerticalExtensionButton: {
      // Asked for by a menu bar or tool bar as it is made, without an option; Fusion takes
      // nothing from the widget for them.
      if (!fusion_ || option != nullptr) break;
      return QIcon(new DeferredIconEngine(
          [this, icon] { return QProxyStyle::standardIcon(icon, nullptr, nullptr); }));
    }
    default:
      break;
  }
  return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace lumo::ui
