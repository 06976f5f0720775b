// Document windows: the frame adds them, finds the active one and destroys them, and puts its
// commands back into their document-less state when the last one is gone.

#include <QAction>
#include <QMdiArea>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>

#include "app/ui/document_window.h"
#include "app/ui/frame_editor_host.h"
#include "app/ui/layer_window_widget.h"
#include "app/ui/main_frame.h"
#include "app/ui/tool_window.h"
#include "editor/commands.h"
#include "editor/editor_window.h"
#include "editor/unsaved_changes.h"
#include "editor/window_placement.h"
#include "templatemaker/template_maker.h"

namespace lumo::ui {
namespace {

// The question through the frame's dialog, Save through the frame's Save for the window.
class WindowUnsavedChanges : public UnsavedChangesHost {
 public:
  WindowUnsavedChanges(MainFrame& frame, DocumentWindow& window) : frame_(frame), window_(window) {}
  UnsavedAnswer AskSaveChanges(const std::string& text, const std::string& caption) override {
    return frame_.dialogs().save_changes(&frame_, text, caption);
  }
  bool SaveDocument() override { return frame_.SaveDocument(&window_); }

 private:
  MainFrame& frame_;
  DocumentWindow& window_;
};

}  // namespace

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
  // As made or read, the document holds nothing to save yet.
  editor->MarkUnchanged();
  auto* window = new DocumentWindow(*this, std::move(host), std::move(editor));
  ShowDocumentWindow(window, FreeDocumentArea());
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

void MainFrame::ShowDocumentWindow(DocumentWindow* window, const Rect& free) {
  std::vector<Rect> open;
  for (const QMdiSubWindow* other : documents_->subWindowList())
    if (other->isVisible() && !other->isMinimized()) {
      const QRect g = other->geometry();
      open.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
  documents_->addSubWindow(window);
  // The cascade goes one title bar down and across a window.
  const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  const Rect placed = PlaceDocumentWindow(window->width(), window->height(), free, open, step);
  // A window placed by hand is left where it is by the area's own placement.
  window->setGeometry(placed.left, placed.top, placed.Width(), placed.Height());
  window->show();
}

bool MainFrame::ConfirmClose(DocumentWindow* window) {
  bool changed = false;
  std::string name;
  if (TemplateMaker* maker = window->template_maker()) {
    changed = maker->changed();
    name = maker->title();
  } else if (EditorWindow* editor = window->editor()) {
    changed = editor->changed();
    name = DocumentDisplayName(window->host().file_path(), editor->name());
  }
  if (!changed) return true;
  // The user sees the document the question is about.
  if (ActiveDocument() != window) documents_->setActiveSubWindow(window);
  WindowUnsavedChanges host(*this, *window);
  return lumo::ConfirmClose(changed, name, host);
}

bool MainFrame::CloseDocumentWindow(DocumentWindow* window) {
  if (window == nullptr) return false;
  QPointer<DocumentWindow> alive(window);
  if (!ConfirmClose(window) || !alive) return false;
  DestroyDocumentWindow(window);
  return true;
}

bool MainFrame::ConfirmCloseAll() {
  std::vector<QPointer<DocumentWindow>> windows;
  if (DocumentWindow* active = ActiveDocument()) windows.emplace_back(active);
  for (QMdiSubWindow* sub : documents_->subWindowList())
    if (auto* window = qobject_cast<DocumentWindow*>(sub); window != ActiveDocument())
      windows.emplace_back(window);
  for (const QPointer<DocumentWindow>& window : windows)
    if (window && !ConfirmClose(window)) return false;
  return true;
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
