// The Layer window's messages to the editor: a visibility box changed, a layer is to be deleted;
// and selecting a layer that another window points at.
#include "editor/editor_window.h"

namespace lumo {

void EditorWindow::VisibilityChanged(LayerEntry* entry, bool checked) {
  if (!document_ || !document_->IsInList(entry) || entry->layer() == nullptr) return;
  LayerEntry* selected = document_->selected();
  if (checked) {
    // A locked layer is shown but never picked up.
    document_->SelectEntry(entry->layer()->locked() ? nullptr : entry);
    UpdateFitCommands(entry->picture() != nullptr && document_->selected() == entry);
  } else if (entry == selected) {
    document_->SelectEntry(nullptr);
    UpdateFitCommands(false);
  } else if (selected != nullptr && entry->frame() != nullptr && selected->frame() != nullptr &&
             entry->frame()->group() == selected->frame()->group()) {
    document_->SelectEntry(nullptr);
  }
  document_->MarkViewStale();
  host_.Repaint();
}

void EditorWindow::SelectLayer(LayerEntry* entry) {
  if (!document_ || !document_->IsInList(entry) || entry->layer() == nullptr) return;
  document_->SelectEntry(entry);
  ShowLayerStatus(entry);
  UpdateFitCommands(entry->picture() != nullptr);
  host_.Repaint();
}

void EditorWindow::DeleteFromLayerWindow(LayerEntry* entry) {
  if (!document_ || !document_->IsInList(entry)) return;
  DeleteSelected(entry);
}

}  // namespace lumo
