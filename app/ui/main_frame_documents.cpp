// Document windows: the frame adds them, finds the active one and destroys them, and puts its
// commands back into their document-less state when the last one is gone.

#include <QAction>
#include <QMdiArea>
#include <QStatusBar>

#include "app/ui/document_window.h"
#include "app/ui/frame_editor_host.h"
#include "app/ui/layer_window_widget.h"
#include "app/ui/main_frame.h"
#include "app/ui/tool_window.h"
#include "editor/commands.h"
#include "editor/editor_window.h"

namespace lumo::ui {

using namespace lumo::command;

DocumentWindow* MainFrame::ActiveDocument() const {
  // The current window stays current while a floating tool window has the focus.
  return qobject_cast<DocumentWindow*>(documents_->currentSubWindow());
}

EditorWindow* MainFrame::ActiveEditor() const {
  DocumentWindow* active = ActiveDocument();
  return active != nullptr ? active->editor() : nullptr;
}

DocumentWindow* MainFrame::AddDocumentWindow(std::unique_ptr<FrameEditorHost> host,
                                             std::unique_ptr<EditorWindow> editor) {
  auto* window = new DocumentWindow(*this, std::move(host), std::move(editor));
  documents_->addSubWindow(window);
  window->show();
  documents_->setActiveSubWindow(window);
  window->view()->setFocus();
  return window;
}

void MainFrame::DestroyDocumentWindow(DocumentWindow* window) {
  if (window == nullptr) return;
  const bool was_template_maker = window->is_template_maker();
  // Its browser window goes with it.
  if (was_template_maker) browser_.WindowDestroyed();
  documents_->removeSubWindow(window);
  delete window;
  AfterDocumentWindowClosed(was_template_maker);
}

void MainFrame::AfterDocumentWindowClosed(bool was_template_maker) {
  // Another Template Maker window that became active keeps the mode.
  if (was_template_maker && ActiveTemplateMaker() == nullptr) LeaveTemplateMakerMode();
  if (HasDocumentWindow()) return;
  DisableDocumentCommands();
  layer_rows_.LayerWindowClear();
  for (int pane = 0; pane < 3; ++pane) SetStatusText(pane, std::string());
  document_counter_ = 0;
}

void MainFrame::DisableDocumentCommands() {
  for (int c : {kTemplateMaker, kSave,          kClose,         kUndo,          kRedo,
                kPreview,       kCheckTemplate, kAddTemplate,   kAddMask,       kAddWatermark,
                kAddGold,       kAddGroupA,     kAddGroupA + 1, kAddGroupA + 2, kAddGroupA + 3,
                kFitWidth,      kFitHeight,     kFitPage,       kOneToOne,      kRotate180})
    EnableCommand(c, false);
  for (ToolWindow* tools : {add_tools_, image_tools_})
    for (IconButton* button : tools->buttons())
      if (ToolWindow::CommandOf(button) != kDownloadButton) button->setEnabled(false);
}

}  // namespace lumo::ui
