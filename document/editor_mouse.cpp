/*
 * Defines the editor's handlers for mouse, arrow keys and actions on the selected layer with fixed
 * results. HitTest gives 0 for every point, ContextMenuFor gives an empty list, and the others
 * return without changing anything.
 */
#include "document/editor_window.h"

// Bodies still to be written.
namespace lumo {
int EditorWindow::HitTest(int32_t, int32_t, bool) { return 0; }
void EditorWindow::LeftButtonDown(const MouseEvent&) {}
void EditorWindow::MouseMove(const MouseEvent&) {}
void EditorWindow::LeftButtonUp(const MouseEvent&) {}
void EditorWindow::RightButtonDown(const MouseEvent&) {}
void EditorWindow::ArrowKey(int) {}
void EditorWindow::DeleteSelected(LayerEntry*) {}
void EditorWindow::RotateSelected(bool) {}
void EditorWindow::LockSelected(bool) {}
void EditorWindow::MoveToGroup(uint32_t) {}
std::vector<MenuItem> EditorWindow::ContextMenuFor(const LayerEntry&) const { return {}; }
void EditorWindow::UpdateGroupCommands() {}
void EditorWindow::UpdateFitCommands(bool) {}
}  // namespace lumo
