#include "photobrowser/browser_layout.h"

#include <algorithm>

namespace lumo::photobrowser {

QSize DialogUnitsToPixels(const QFontMetrics& font, int width_units, int height_units) {
  // The letters' average, as dialog units are measured, rather than the font's own figure.
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int base_x = (font.horizontalAdvance(letters) / 26 + 1) / 2;
  const int base_y = font.height();
  return QSize(width_units * base_x / 4, height_units * base_y / 8);
}

QRect PlaceBrowserWindow(QSize size, const QRect* owner_frame, const QRect& work_area) {
  QRect placed(QPoint(0, 0), size);
  if (owner_frame == nullptr) {
    placed.moveCenter(work_area.center());
  } else {
    const QRect& owner = *owner_frame;
    const int room_right = work_area.right() - owner.right() - kBesideGap;
    const int room_left = owner.left() - work_area.left() - kBesideGap;
    const bool right =
        room_right >= size.width() || (room_left < size.width() && room_right >= room_left);
    if (right)
      placed.moveLeft(owner.right() + 1 + kBesideGap);
    else
      placed.moveRight(owner.left() - 1 - kBesideGap);
    placed.moveTop(owner.top());
  }
  // Back inside the work area: right and bottom first, so a window larger than the area keeps its
  // top-left corner visible.
  if (placed.right() > work_area.right()) placed.moveRight(work_area.right());
  if (placed.bottom() > work_area.bottom()) placed.moveBottom(work_area.bottom());
  if (placed.left() < work_area.left()) placed.moveLeft(work_area.left());
  if (placed.top() < work_area.top()) placed.moveTop(work_area.top());
  return placed;
}

}  // namespace lumo::photobrowser
