#include "document/editor_window.h"

// Bodies still to be written.
namespace lumo {
void EditorWindow::VisibilityChanged(LayerEntry*, bool) {}
void EditorWindow::DeleteFromLayerWindow(LayerEntry*) {}
}  // namespace lumo
