#include "app/ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "app/ui/document_window.h"
#include "app/ui/icons.h"
#include "app/ui/layer_window_widget.h"
#include "app/ui/tool_window.h"
#include "editor/commands.h"
#include "editor/window_placement.h"
#include "settings/localisation.h"

namespace lumo::ui {

using namespace lumo::command;

MainFrame::MainFrame(std::unique_ptr<SettingsStore> settings)
    : settings_(std::move(settings)),
      layer_rows_(this),
      dialogs_(RealDialogs()),
      browser_([this](bool checked) { CheckCommand(command::kBrowser, checked); }) {
  EnsureIconResources();
  setWindowTitle(QStringLiteral("Lumo Converter"));
  setObjectName(QStringLiteral("MainFrame"));
  documents_ = new QMdiArea(this);
  documents_->setObjectName(QStringLiteral("DocumentArea"));
  setCentralWidget(documents_);
  connect(documents_, &QMdiArea::subWindowActivated, this, &MainFrame::DocumentActivated);
  // The tool windows, the Layer window and the status bar are made before the memory manager.
  BuildToolWindows();
  BuildLayerWindow();
  BuildStatusBar();
  memory_ = CreateMemoryManager(settings_.get(), SystemTemporaryFolder());
  if (!memory_) RunCloseProcedure(*this);
}

MainFrame::~MainFrame() {
  // Documents refer to the Layer window's rows and the memory manager; they go first.
  while (HasDocumentWindow()) {
    DocumentWindow* active = ActiveDocument();
    if (active == nullptr) active = qobject_cast<DocumentWindow*>(documents_->subWindowList()[0]);
    documents_->removeSubWindow(active);
    delete active;
  }
  // The Layer window shows the frame's rows; it goes before them.
  delete layer_window_;
  layer_window_ = nullptr;
  layer_rows_.SetListener(nullptr);
  // The browser windows went with their Template Maker windows; the library object goes last.
  browser_.Release();
}

void MainFrame::Create() {
  setWindowIcon(ProgramIcon());
  BuildAccelerators();
  // A window manager may not maximise; the window then still covers the work area.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  showMaximized();
  statusBar()->show();
  BuildMenus();
  for (int c : {kAddTools, kImageTools, kStatusBar, kLayers}) CheckCommand(c, true);
  addDockWidget(add_tools_->InitialArea(), add_tools_);
  addDockWidget(image_tools_->InitialArea(), image_tools_);
  add_tools_->show();
  image_tools_->show();
  UpdateDockCorners();
  PlaceLayerWindow();
  // The same menu items and buttons as after the last document window closed.
  DisableDocumentCommands();
  LocaliseMenus();
  setAcceptDrops(true);
}

// --- parts of the frame
// ---------------------------------------------------------------------------

void MainFrame::BuildToolWindows() {
  add_tools_ = new ToolWindow(ToolWindowKind::kAddTools, this);
  image_tools_ = new ToolWindow(ToolWindowKind::kImageTools, this);
  for (ToolWindow* tools : {add_tools_, image_tools_}) {
    tools->hide();
    connect(tools, &ToolWindow::commandClicked, this, &MainFrame::HandleCommand);
    connect(tools, &ToolWindow::closedByUser, this,
            [this, tools] { CheckCommand(tools == add_tools_ ? kAddTools : kImageTools, false); });
    connect(tools, &QDockWidget::dockLocationChanged, this, &MainFrame::UpdateDockCorners);
  }
  setDockOptions(QMainWindow::AnimatedDocks);
}

void MainFrame::BuildLayerWindow() {
  layer_window_ = new LayerWindowWidget(layer_rows_, this);
  layer_window_->hide();
  connect(layer_window_, &LayerWindowWidget::closedByUser, this,
          [this] { CheckCommand(kLayers, false); });
}

void MainFrame::PlaceLayerWindow() {
  addDockWidget(Qt::RightDockWidgetArea, layer_window_);
  layer_window_->setFloating(true);
  const QRect frame = geometry();
  layer_window_->setGeometry(frame.right() + 1 - 300, frame.top() + 50, 300, 500);
  layer_window_->show();
}

void MainFrame::UpdateDockCorners() {
  // The frame lays out the Add Tools window before the Image Tools window, so the first docked
  // one takes the whole length of its side.
  for (ToolWindow* tools : {image_tools_, add_tools_}) {
    if (tools->isFloating() || tools->isHidden()) continue;
    switch (dockWidgetArea(tools)) {
      case Qt::LeftDockWidgetArea:
        setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
        setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
        break;
      case Qt::RightDockWidgetArea:
        setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
        setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
        break;
      case Qt::TopDockWidgetArea:
        setCorner(Qt::TopLeftCorner, Qt::TopDockWidgetArea);
        setCorner(Qt::TopRightCorner, Qt::TopDockWidgetArea);
        break;
      case Qt::BottomDockWidgetArea:
        setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
        setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
        break;
      default:
        break;
    }
  }
}

void MainFrame::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("4997"));
  bar->setSizeGripEnabled(true);
  // Parts end at 100 and 300 pixels; the last one takes the rest.
  const int widths[] = {100, 200, 0};
  for (int i = 0; i < 3; ++i) {
    auto* pane = new QLabel(bar);
    pane->setObjectName(QStringLiteral("pane%1").arg(i));
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (widths[i] > 0) {
      pane->setFixedWidth(widths[i]);
      bar->addWidget(pane);
    } else {
      pane->setMinimumWidth(1);
      bar->addWidget(pane, 1);
    }
    status_panes_[size_t(i)] = pane;
  }
}

QLabel* MainFrame::status_pane(int pane) const {
  return pane >= 0 && pane < 3 ? status_panes_[size_t(pane)] : nullptr;
}

void MainFrame::SetStatusText(int pane, const std::string& text) {
  QLabel* label = status_pane(pane);
  if (label == nullptr) return;
  // As in a status bar part: a leading tab centres the text, a second one puts it at the right.
  QString shown = QString::fromStdString(text);
  Qt::Alignment align = Qt::AlignLeft;
  if (shown.startsWith('\t')) {
    shown.remove(0, 1);
    align = Qt::AlignHCenter;
    if (shown.startsWith('\t')) {
      shown.remove(0, 1);
      align = Qt::AlignRight;
    }
  }
  label->setAlignment(align | Qt::AlignVCenter);
  label->setText(shown);
  // Long help texts do not fit; the whole text is one hover away.
  label->setToolTip(label->fontMetrics().horizontalAdvance(shown) > label->width() ? shown
                                                                                   : QString());
}

void MainFrame::SetBusy(bool busy) {
  if (busy) {
    repaint();
    busy_.emplace_back();
  } else if (!busy_.empty()) {
    busy_.pop_back();
  }
}

std::pair<int32_t, int32_t> MainFrame::document_area_size() const {
  const QSize size = documents_->viewport()->size();
  return {size.width(), size.height()};
}

Rect MainFrame::FreeDocumentArea() const {
  const QWidget* viewport = documents_->viewport();
  const Rect area{0, 0, viewport->width(), viewport->height()};
  std::optional<Rect> floating;
  if (layer_window_ != nullptr && layer_window_->isVisible() && layer_window_->isFloating()) {
    const QRect frame = layer_window_->frameGeometry();
    const QPoint at = viewport->mapFromGlobal(frame.topLeft());
    floating = Rect{at.x(), at.y(), at.x() + frame.width(), at.y() + frame.height()};
  }
  return lumo::FreeDocumentArea(area, floating);
}

// --- enabling
// --------------------------------------------------------------------------------------

std::vector<QAction*> MainFrame::ActionsFor(int command) const {
  std::vector<QAction*> found;
  for (auto [it, end] = actions_.equal_range(command); it != end; ++it) found.push_back(it->second);
  return found;
}

void MainFrame::EnableCommand(int command, bool enabled) {
  // A key or a button does nothing while the menu item it stands for is greyed.
  ForEachNumberOf(command, [&](int number) {
    for (auto [it, end] = actions_.equal_range(number); it != end; ++it)
      it->second->setEnabled(enabled);
    add_tools_->EnableButton(number, enabled);
    image_tools_->EnableButton(number, enabled);
  });
  ProofCommandsFollow(CommandOf(command), enabled);
}

void MainFrame::CheckCommand(int command, bool checked) {
  for (auto [it, end] = actions_.equal_range(command); it != end; ++it)
    it->second->setChecked(checked);
}

// --- close and drops ----------------------------------------------------------------------------

bool MainFrame::HasDocumentWindow() const {
  return !documents_->subWindowList().isEmpty();
}

void MainFrame::DestroyActiveDocumentWindow() {
  DocumentWindow* active = ActiveDocument();
  if (active == nullptr && HasDocumentWindow())
    active = qobject_cast<DocumentWindow*>(documents_->subWindowList().constFirst());
  DestroyDocumentWindow(active);
}

void MainFrame::DestroyMemoryManager() {
  memory_.reset();
}

void MainFrame::PostQuit(int exit_code) {
  // Queued, so a quit posted before the loop runs ends the loop as soon as it starts.
  QMetaObject::invokeMethod(
      qApp, [exit_code] { QCoreApplication::exit(exit_code); }, Qt::QueuedConnection);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  // Exit and the frame's close box alike; a document the user keeps keeps the program running.
  if (!ConfirmCloseAll()) {
    event->ignore();
    return;
  }
  RunCloseProcedure(*this);
  event->accept();
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Where the drag enters says nothing: coming from the browser it crosses the frame's edge or
  // another window first, and a refused enter would cut this frame off from the rest of the drag.
  // The move that always follows decides by the point.
  if (DragHasFile(*event) && ActiveTemplateMaker() != nullptr)
    event->acceptProposedAction();
  else
    event->ignore();
}

void MainFrame::dragMoveEvent(QDragMoveEvent* event) {
  if (DragHasFile(*event) && AcceptsDrop(event->position().toPoint()))
    event->acceptProposedAction();
  else
    event->ignore(QRect(event->position().toPoint(), QSize(1, 1)));
}

// --- messages from the Layer window -------------------------------------------------------------

void MainFrame::LayerVisibilityChanged(LayerEntry* entry, bool checked) {
  if (EditorWindow* editor = ActiveEditor()) editor->VisibilityChanged(entry, checked);
}

void MainFrame::LayerDeleteRequested(LayerEntry* entry) {
  if (EditorWindow* editor = ActiveEditor()) editor->DeleteFromLayerWindow(entry);
}

}  // namespace lumo::ui
