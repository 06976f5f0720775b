// Check Template: the active document's findings in their dialog; a finding's frame is selected
// in the editor while the dialog is open, a hole without a frame outlined on the page.

#include "app/ui/document_window.h"
#include "app/ui/frame_editor_host.h"
#include "app/ui/main_frame.h"
#include "check/check_document.h"
#include "check/finding_place.h"
#include "check/ui/page_outline.h"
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
  QWidget* view = active->view();
  dialogs_.check_template(this, findings, [editor, view](const Finding& finding) {
    if (OutlinesOnPage(finding)) {
      ShowPageOutline(view, PageRegionInWindow(*finding.region, editor->document()->zoom(),
                                               editor->view_origin()));
      return;
    }
    ClearPageOutline(view);
    if (finding.frame) editor->SelectLayer(FrameEntry(*editor->document(), finding.frame->index));
  });
}

}  // namespace lumo::ui
