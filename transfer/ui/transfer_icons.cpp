/*
 * Paints square button tiles with a symbol on each, four pixmaps for one symbol.
 * TransferButtonFaces walks kFaces in order, paints a gradient tile from the row's colours and
 * lets DrawGlyph add the symbol through the same painter. Tile and symbols use coordinates of one
 * fixed grid, and the painter's scale alone fits them to the requested size.
 */
#include "transfer/ui/transfer_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace lumo {
namespace {

// top and bottom are the ends of the tile's gradient. shift moves the glyph right and down in grid
// units while the tile stays put, and grey is passed on to Ink.
struct Face {
  QColor top, bottom, border;
  int shift;
  bool grey;
};

// The same tiles as the tool windows' buttons: light, blue when hovered, pushed in when pressed.
const Face kFaces[4] = {
    {QColor("#fbfcfd"), QColor("#e4e9f0"), QColor("#a7b1bf"), 0, false},
    {QColor("#eef5fd"), QColor("#cfe3f8"), QColor("#3d86d6"), 0, false},
    {QColor("#c4daf3"), QColor("#a8c7ec"), QColor("#2a64a8"), 1, false},
    {QColor("#f3f3f3"), QColor("#ebebeb"), QColor("#cfcfcf"), 0, true},
};

// With grey set the requested colour is ignored, so outlines and fills share one grey. Parts drawn
// with plain Qt::white bypass this and stay white.
QColor Ink(const char* colour, bool grey) {
  return grey ? QColor("#b4b4b4") : QColor(colour);
}

// Later shapes cover earlier ones, so the order within a case matters. The last pen and brush stay
// set in the painter.
void DrawGlyph(QPainter& p, TransferGlyph glyph, bool grey) {
  const Qt::PenCapStyle round = Qt::RoundCap;
  switch (glyph) {
    case TransferGlyph::kSend: {  // a tray with an arrow going up into the printer
      p.setPen(QPen(Ink("#34404f", grey), 2.2, Qt::SolidLine, round, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({{11, 27}, {11, 36}, {37, 36}, {37, 27}}));
      p.setPen(QPen(Ink("#2f9e44", grey), 4, Qt::SolidLine, round));
      // The shaft stops at y 14, inside the head that spans y 8 to 17, so its round cap disappears
      // under the head.
      p.drawLine(QPointF(24, 30), QPointF(24, 14));
      QPainterPath head;
      head.moveTo(24, 8);
      head.lineTo(32, 17);
      head.lineTo(16, 17);
      head.closeSubpath();
      p.fillPath(head, Ink("#2f9e44", grey));
      break;
    }
    case TransferGlyph::kAdd:  // a page with a plus
      p.setPen(QPen(Ink("#55606e", grey), 1.6));
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(12, 8, 20, 28), 1.5, 1.5);
      p.setBrush(Ink("#2f9e44", grey));
      // The badge overlaps the page's lower right corner at (32, 36); the white pen keeps a ring
      // between it and the page's outline.
      p.setPen(QPen(Qt::white, 1.5));
      p.drawEllipse(QPointF(32, 32), 8.5, 8.5);
      p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, round));
      p.drawLine(QPointF(32, 27.5), QPointF(32, 36.5));
      p.drawLine(QPointF(27.5, 32), QPointF(36.5, 32));
      break;
    case TransferGlyph::kDelete:  // a bin
      p.setPen(QPen(Ink("#34404f", grey), 2, Qt::SolidLine, round, Qt::RoundJoin));
      p.setBrush(Ink("#e9ecef", grey));
      p.drawPolygon(QPolygonF({{15, 15}, {33, 15}, {31, 38}, {17, 38}}));
      p.drawLine(QPointF(11, 14), QPointF(37, 14));
      p.drawLine(QPointF(20, 10), QPointF(28, 10));
      p.setPen(QPen(Ink("#e03131", grey), 2, Qt::SolidLine, round));
      for (double x : {20.5, 24.0, 27.5}) p.drawLine(QPointF(x, 20), QPointF(x, 33));
      break;
    case TransferGlyph::kSave:  // a disk
      p.setPen(QPen(Ink("#34404f", grey), 1.8, Qt::SolidLine, round, Qt::RoundJoin));
      p.setBrush(Ink("#2f78c4", grey));
      p.drawPolygon(QPolygonF({{10, 10}, {34, 10}, {38, 14}, {38, 38}, {10, 38}}));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(15, 10, 16, 10));
      p.drawRect(QRectF(14, 26, 20, 12));
      // fillRect uses neither pen nor brush, so this bar gets no outline.
      p.fillRect(QRectF(26, 12, 3, 6), Ink("#34404f", grey));
      break;
    case TransferGlyph::kCancel:  // a red cross
      p.setPen(QPen(Ink("#e03131", grey), 4.5, Qt::SolidLine, round));
      p.drawLine(QPointF(14, 14), QPointF(34, 34));
      p.drawLine(QPointF(34, 14), QPointF(14, 34));
      break;
  }
}

}  // namespace

std::array<QPixmap, 4> TransferButtonFaces(TransferGlyph glyph, int size) {
  const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
  std::array<QPixmap, 4> faces;
  for (int i = 0; i < 4; ++i) {
    const Face& face = kFaces[i];
    // The pixmap is sized in device pixels: size 32 at ratio 1.5 gives 48 x 48 pixels. Setting the
    // ratio before the painter starts lets the drawing below keep to logical units.
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels; clearing it keeps the corners outside the rounded tile
    // transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);  // the glyphs are drawn on a 48 x 48 grid
    QLinearGradient fill(0, 0, 0, 48);
    fill.setColorAt(0, face.top);
    fill.setColorAt(1, face.bottom);
    p.setPen(QPen(face.border, 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 1.5, 45, 45), 6, 6);
    // Moved only after the tile is drawn, so a pressed glyph shifts by one unit inside a tile that
    // does not move.
    p.translate(face.shift, face.shift);
    DrawGlyph(p, glyph, face.grey);
    faces[size_t(i)] = pixmap;
  }
  return faces;
}

}  // namespace lumo
