#include "document/editor_window.h"

// Bodies still to be written.
namespace lumo {
bool EditorWindow::FitSelected(FitMode) { return false; }
bool EditorWindow::FitLayer(LayerEntry*, FitMode) { return false; }
void EditorWindow::RotatePage180Command() {}
void EditorWindow::Resize(int32_t, int32_t) {}
}  // namespace lumo
