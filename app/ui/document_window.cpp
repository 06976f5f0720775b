#include "app/ui/document_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QPointer>

#include "app/ui/editor_view.h"
#include "app/ui/frame_editor_host.h"
#include "app/ui/icons.h"
#include "app/ui/main_frame.h"
#include "editor/editor_window.h"
#include "templatemaker/template_maker.h"
#include "templatemaker/ui/template_maker_widget.h"

namespace lumo::ui {

DocumentWindow::DocumentWindow(MainFrame& frame, std::unique_ptr<FrameEditorHost> host,
                               std::unique_ptr<EditorWindow> editor)
    : frame_(frame), host_(std::move(host)), editor_(std::move(editor)) {
  host_->SetEditor(editor_.get());
  ShowView(CreateEditorView(*editor_, this), editor_->title(), editor_->WindowSize());
}

DocumentWindow::DocumentWindow(MainFrame& frame, std::unique_ptr<FrameEditorHost> host,
                               std::unique_ptr<TemplateMaker> maker)
    : frame_(frame), host_(std::move(host)), maker_(std::move(maker)) {
  ShowView(new TemplateMakerWidget(*maker_, this), maker_->title(), maker_->WindowSize());
}

void DocumentWindow::ShowView(QWidget* view, const std::string& title,
                              std::pair<int32_t, int32_t> size) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  view_ = view;
  setWidget(view_);
  host_->SetView(view_);
  setWindowTitle(QString::fromStdString(title));
  setWindowIcon(ProgramIcon());
  // The window menu's own Close key would be Ctrl+W on some systems, which is the frame's key.
  for (QAction* action : systemMenu()->actions()) action->setShortcuts({});
  resize(size.first, size.second);
}

DocumentWindow::~DocumentWindow() {
  // The view refers to the editor or the Template Maker, and they to the host.
  host_->SetView(nullptr);
  host_->SetEditor(nullptr);
  setWidget(nullptr);
  delete view_;
  editor_.reset();
  maker_.reset();
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
  // The close box asks the frame, which asks the user and destroys the window once this event is
  // over.
  event->ignore();
  QPointer<DocumentWindow> self(this);
  QMetaObject::invokeMethod(
      &frame_,
      [self, frame = &frame_] {
        if (self) (void)frame->CloseDocumentWindow(self);
      },
      Qt::QueuedConnection);
}

}  // namespace lumo::ui
