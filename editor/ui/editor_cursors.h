#pragma once
// The five editing cursors by their resource numbers, as the platform's standard resize and move
// cursors.

#include <QCursor>

#include "editor/editor_host.h"

namespace lumo {

// The arrow for the arrow and for values that are not editing cursors.
Qt::CursorShape EditorCursorShape(CursorShape resource);

}  // namespace lumo
