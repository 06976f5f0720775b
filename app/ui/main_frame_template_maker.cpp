// Template Maker windows in the frame: opening them (message 55055), the frame's Template Maker
// mode with menu 223 while one is active, the photo browser, and files dropped on them.

#include <QAction>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>

#include "app/ui/document_window.h"
#include "app/ui/frame_editor_host.h"
#include "app/ui/layer_window_widget.h"
#include "app/ui/main_frame.h"
#include "app/ui/tool_window.h"
#include "editor/commands.h"
#include "templatemaker/ui/template_maker_widget.h"

namespace lumo::ui {

using namespace lumo::command;

void MainFrame::OpenTemplateMaker(const TemplateMakerRequest& request) {
  (void)browser_.Bind();
  auto host = std::make_unique<FrameEditorHost>(*this);
  host->SetTemplateMakerView(true);
  auto maker = std::make_unique<TemplateMaker>(*host, memory());
  // The printer is always the first one; a window that cannot be made is dropped without a word.
  if (!maker->Open(request.paper, request.orientation)) return;
  auto* window = new DocumentWindow(*this, std::move(host), std::move(maker));
  if (auto* view = dynamic_cast<TemplateMakerWidget*>(window->view()))
    view->on_browser_closed = [this] { browser_.Closed(); };
  // The Layer window is hidden while a Template Maker is active, so the whole area is free.
  const auto [width, height] = document_area_size();
  ShowDocumentWindow(window, Rect{0, 0, width, height});
  documents_->setActiveSubWindow(window);
}

TemplateMaker* MainFrame::ActiveTemplateMaker() const {
  DocumentWindow* active = ActiveDocument();
  return active != nullptr ? active->template_maker() : nullptr;
}

void MainFrame::DocumentActivated(QMdiSubWindow* sub_window) {
  // Null when the focus went to another top-level window, such as the browser: nothing changes.
  auto* window = qobject_cast<DocumentWindow*>(sub_window);
  if (window == nullptr || window == last_active_) return;
  DocumentWindow* previous = last_active_;
  last_active_ = window;
  if (previous != nullptr && previous->is_template_maker()) browser_.Deactivated();
  if (window->is_template_maker()) {
    if (!template_maker_mode_) EnterTemplateMakerMode();
    browser_.Activated();
    window->template_maker()->Activate();
  } else {
    LeaveTemplateMakerMode();
  }
}

void MainFrame::EnterTemplateMakerMode() {
  for (QWidget* window : {static_cast<QWidget*>(image_tools_), static_cast<QWidget*>(layer_window_),
                          static_cast<QWidget*>(add_tools_)})
    window->hide();
  UpdateDockCorners();
  ShowMenuBar(template_maker_menu_);
  template_maker_mode_ = true;
}

void MainFrame::LeaveTemplateMakerMode() {
  if (!template_maker_mode_) return;
  for (auto [window, command] : {std::pair<QWidget*, int>{add_tools_, kAddTools},
                                 {image_tools_, kImageTools},
                                 {layer_window_, kLayers}}) {
    const auto actions = ActionsFor(command);
    if (!actions.empty() && actions.front()->isChecked()) window->show();
  }
  UpdateDockCorners();
  ShowMenuBar(main_menu_);
  template_maker_mode_ = false;
}

void MainFrame::TemplateMakerCommand(int command) {
  DocumentWindow* active = ActiveDocument();
  TemplateMaker* maker = active != nullptr ? active->template_maker() : nullptr;
  if (maker == nullptr) return;
  if (command == kBrowser)
    browser_.Toggle(active->view());
  else
    maker->SaveCommand(command == kSaveMaskPicture ? SavedPicture::kMask : SavedPicture::kTemplate);
}

bool MainFrame::AcceptsDrop(const QPoint& frame_point) const {
  DocumentWindow* active = ActiveDocument();
  if (active == nullptr || !active->is_template_maker()) return false;
  const QWidget* view = active->view();
  return view->isVisible() && view->rect().contains(view->mapFrom(this, frame_point));
}

bool MainFrame::DragHasFile(const QDropEvent& event) {
  const QList<QUrl> urls = event.mimeData()->urls();
  return !urls.isEmpty() && urls.front().isLocalFile();
}

bool MainFrame::DropFile(const std::string& path, const QPoint& frame_point) {
  if (path.empty() || !AcceptsDrop(frame_point)) return false;
  DocumentWindow* active = ActiveDocument();
  const QPoint at = active->view()->mapFrom(this, frame_point);
  return active->template_maker()->DropFile(path, at.x(), at.y());
}

void MainFrame::dropEvent(QDropEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!DragHasFile(*event) || !AcceptsDrop(at)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The question is asked once the drag is over: the browser that started it runs in this
  // program, and a modal box inside its drag loop would leave both waiting.
  const std::string path = event->mimeData()->urls().front().toLocalFile().toStdString();
  QPointer<DocumentWindow> target = ActiveDocument();
  QMetaObject::invokeMethod(
      this,
      [this, target, path, at] {
        if (target && target == ActiveDocument()) (void)DropFile(path, at);
      },
      Qt::QueuedConnection);
}

}  // namespace lumo::ui
