/*
 * Translates the controller's cursor values into Qt shapes; the downward diagonal, from top left
 * to bottom right, is the one Qt calls SizeFDiagCursor.
 */
#include "editor/ui/editor_cursors.h"

#include "editor/editor_host.h"

namespace lumo {

Qt::CursorShape EditorCursorShape(CursorShape resource) {
  switch (resource) {
    case kCursorDiagonalDown:
      return Qt::SizeFDiagCursor;
    case kCursorDiagonalUp:
      return Qt::SizeBDiagCursor;
    case kCursorHorizontal:
      return Qt::SizeHorCursor;
    case kCursorVertical:
      return Qt::SizeVerCursor;
    case kCursorMove:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace lumo
