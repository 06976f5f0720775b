#pragma once
// The five editing cursors by their resource numbers, as the platform's standard resize and move
// cursors.

#include <QCursor>

namespace lumo {

// The arrow for 0 and for numbers that are not editing cursors.
Qt::CursorShape EditorCursorShape(int resource);

}  // namespace lumo
