// Check Template: the active document's findings in their dialog; a finding's frame is selected
// in the editor while the dialog is open.

#include "app/ui/document_window.h"
#include "app/ui/frame_editor_host.h"
#include "app/ui/main_frame.h"
#include "check/check_document.h"
#include "editor/editor_window.h"

namespace lumo::ui {

void MainFrame::CheckActiveDocument() {
  DocumentWindow* active = ActiveDocument();
  EditorWindow* editor = active != nullptr ? active->editor() : nullptr;
  if (editor == nullptr || editor->document() == nullptr) return;
  SetBusy(true);
  const std::vector<Finding> findings = CheckDocument(*editor->document());
  SetBusy(false);
  // The dialog is modal, so the editor outlives it.
  dialogs_.check_template(this, findings, [editor](const Finding& finding) {
    if (finding.frame) editor->SelectLayer(FrameEntry(*editor->document(), finding.frame->index));
  });
}

}  // namespace lumo::ui
