#pragma once
// The program's widget style: the desktop's own, with two of its standard icons made cheaper to
// ask for. Fusion builds a dock title button's icon anew each time a title bar is measured (dozens
// of times before the first paint), and the menu bar builds its overflow button's icon at once,
// which loads every image-format plug-in to read two PNG files, though the button shows only
// when the menus do not fit. Here the first are kept after their first use and the second is read
// when first drawn. Every icon looks exactly as the style draws it.

#include <QIcon>
#include <QProxyStyle>
#include <map>
#include <utility>

namespace lumo::ui {

class IconCachingStyle : public QProxyStyle {
 public:
  // Over the style the application would use (the desktop's, or the one asked for).
  IconCachingStyle();

  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                     const QWidget* widget) const override;

 private:
  bool fusion_ = false;
  mutable std::map<std::pair<int, bool>, QIcon> kept_;  // by icon and right-to-left
};

}  // namespace lumo::ui
