#include "editor/ui/selection_painter.h"

#include <QPainter>
#include <algorithm>

namespace lumo {
namespace {

constexpr int kDash = 6;  // pixels on, then kGap pixels off, along the outline
constexpr int kGap = 3;
constexpr int kPeriod = kDash + kGap;

// The pixels (x + i dx, y + i dy) for i below `length`; dashed, only those whose distance
// start + i from the outline's first pixel falls on a dash.
void Run(QPainter& painter, int x, int y, int dx, int dy, int length, int start, bool dashed) {
  for (int i = 0; i < length;) {
    int n = length - i;
    if (dashed) {
      const int phase = (start + i) % kPeriod;
      if (phase >= kDash) {
        i += kPeriod - phase;
        continue;
      }
      n = std::min(n, kDash - phase);
    }
    const QPoint from(x + i * dx, y + i * dy), to(x + (i + n - 1) * dx, y + (i + n - 1) * dy);
    painter.fillRect(QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                           QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y()))),
                     QColor(255, 255, 255));
    i += n;
  }
}

// The pixels on the border of the box from a to b, corners included, each once, walked clockwise
// from the top-left corner.
enum class BoxLine { kSolid, kDashed };

void Box(QPainter& painter, ViewPoint a, ViewPoint b, BoxLine line) {
  const bool dashed = line == BoxLine::kDashed;
  const int ax = std::min(a.x, b.x), bx = std::max(a.x, b.x);
  const int ay = std::min(a.y, b.y), by = std::max(a.y, b.y);
  const int w = bx - ax + 1, h = by - ay + 1;
  if (w == 1 || h == 1) {
    Run(painter, ax, ay, h == 1, w == 1, std::max(w, h), 0, dashed);
    return;
  }
  Run(painter, ax, ay, 1, 0, w, 0, dashed);                       // top, left to right
  Run(painter, bx, ay + 1, 0, 1, h - 1, w, dashed);               // right, downwards
  Run(painter, bx - 1, by, -1, 0, w - 1, w + h - 1, dashed);      // bottom, right to left
  Run(painter, ax, by - 1, 0, -1, h - 2, 2 * w + h - 2, dashed);  // left, upwards
}

}  // namespace

void DrawSelectionFrame(QPainter& painter, ViewPoint origin, const Rect& rect) {
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const SelectionFrame frame = SelectionFrameGeometry(origin, rect);
  Box(painter, frame.outline[0], frame.outline[2], BoxLine::kDashed);
  for (int i = 0; i < 8; ++i) {
    const auto square = frame.GripOutline(i);
    Box(painter, square[0], square[2], BoxLine::kSolid);
  }
}

Rect SelectionFrameBounds(ViewPoint origin, const Rect& rect) {
  const int32_t grip = SelectionFrame::kGripHalf;
  const int32_t left = origin.x + std::min(rect.left, rect.right - 1);
  const int32_t right = origin.x + std::max(rect.left, rect.right - 1);
  const int32_t top = origin.y + std::min(rect.top, rect.bottom - 1);
  const int32_t bottom = origin.y + std::max(rect.top, rect.bottom - 1);
  return Rect{left - grip, top - grip, right + grip + 1, bottom + grip + 1};
}

}  // namespace lumo
