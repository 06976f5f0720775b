/*
 * Passes requests for an editor's view on to the editor widget, so that callers handle a plain
 * QWidget. The casts are unchecked: a view handed in must come from CreateEditorView, not be null
 * and not be a Template Maker's widget.
 */
#include "app/ui/editor_view.h"

#include "editor/ui/editor_widget.h"

namespace lumo::ui {

QWidget* CreateEditorView(EditorWindow& editor, QWidget* parent) {
  return new EditorWidget(editor, parent);
}

void RepaintEditorView(QWidget* view) {
  static_cast<EditorWidget*>(view)->RequestRepaint();
}

void DrawEditorOutline(QWidget* view, const Rect& window_rect) {
  static_cast<EditorWidget*>(view)->DrawXorOutline(window_rect);
}

void SetEditorCursor(QWidget* view, CursorShape cursor) {
  static_cast<EditorWidget*>(view)->SetCursorShape(cursor);
}

std::optional<int> RunEditorMenu(QWidget* view, const std::vector<MenuItem>& items, int x, int y) {
  return static_cast<EditorWidget*>(view)->ShowContextMenu(items, x, y);
}

}  // namespace lumo::ui
