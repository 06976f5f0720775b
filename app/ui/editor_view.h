#pragma once
// The editor's view as the frame sees it: made for an editor, and told to repaint, to invert an
// outline, to change the cursor and to run a context menu. The view itself is the editor widget.

#include <QWidget>
#include <optional>
#include <vector>

#include "editor/editor_host.h"

namespace lumo {
class EditorWindow;
}

namespace lumo::ui {

QWidget* CreateEditorView(EditorWindow& editor, QWidget* parent);
void RepaintEditorView(QWidget* view);
void DrawEditorOutline(QWidget* view, const Rect& window_rect);
void SetEditorCursor(QWidget* view, CursorShape cursor);
std::optional<int> RunEditorMenu(QWidget* view, const std::vector<MenuItem>& items, int x, int y);

}  // namespace lumo::ui
