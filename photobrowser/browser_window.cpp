/*
 * Builds the browser dialog: a folder tree on the left whose selection decides what the picture
 * list on the right shows. The constructor wires the panes and sets the size, while the position
 * and the split wait for the first show. Closing passes through done, which notifies the window
 * named in the parameters at most once and then emits closedByUser.
 */
#include "photobrowser/browser_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "photobrowser/browser_layout.h"
#include "photobrowser/folder_tree.h"

namespace lumo::photobrowser {

BrowserWindow::BrowserWindow(const PhotoBrowserParameters& parameters, PictureList::Mode mode,
                             QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      parameters_(parameters) {
  setObjectName(QStringLiteral("101"));
  setSizeGripEnabled(false);
  setWindowTitle(QStringLiteral("File Browser"));
  // Bounded by the field's size, so a title that fills it without a terminator is still read
  // correctly.
  const std::size_t length = strnlen(parameters_.title, sizeof parameters_.title);
  if (length > 0) setWindowTitle(QString::fromUtf8(parameters_.title, qsizetype(length)));

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setFrameShape(QFrame::StyledPanel);
  splitter_->setFrameShadow(QFrame::Sunken);
  splitter_->setChildrenCollapsible(false);
  tree_ = new FolderTree(splitter_);
  list_ = new PictureList(mode, splitter_);
  splitter_->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);
  connect(tree_, &FolderTree::folderSelected, list_, &PictureList::ShowFolder);
  // The connection carries only later selections, so the folder already current is shown by hand.
  list_->ShowFolder(FolderTree::PathOf(tree_->currentItem()));

  // With a base of 7 x 16 pixels, 266 x 157 units become 465 x 314.
  resize(DialogUnitsToPixels(fontMetrics(), kWidthUnits, kHeightUnits));
}

BrowserWindow::~BrowserWindow() = default;

PictureList::Mode BrowserWindow::mode() const {
  return list_->mode();
}

void BrowserWindow::Place() {
  QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The owner may be a widget inside a window of its own kind (a sub-window of a document area):
  // the browser goes beside that window rather than beside the whole top-level one.
  QWidget* owner = parentWidget();
  // Climbs to the nearest sub-window or real window, whichever comes first.
  while (owner != nullptr && !owner->isWindow() && qobject_cast<QMdiSubWindow*>(owner) == nullptr)
    owner = owner->parentWidget();
  QRect owner_frame;
  const bool beside_owner =
      owner != nullptr && owner->isVisible() && !owner->window()->isMinimized();
  if (beside_owner)
    owner_frame = owner->isWindow() ? owner->frameGeometry()
                                    : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
  const QRect placed =
      PlaceBrowserWindow(frameGeometry().size(), beside_owner ? &owner_frame : nullptr, work);
  move(placed.topLeft());
}

void BrowserWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show places the window; later ones keep the position and split the user left.
  if (placed_) return;
  placed_ = true;
  Place();
  const int total = splitter_->width() - splitter_->handleWidth();
  // A total of 460 splits into 200 and 260; a total of 150 goes wholly to the tree.
  const int left = std::clamp(total, 0, kSplitterStart);
  splitter_->setSizes({left, std::max(0, total - left)});
}

void BrowserWindow::keyPressEvent(QKeyEvent* event) {
  // Enter is the window's OK, whichever pane passed it on.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// accept and reject both end here, so Enter and Escape notify alike.
void BrowserWindow::done(int result) {
  auto* notify = static_cast<QWidget*>(parameters_.notify_window);
  const int message = parameters_.notify_message;
  if (!notified_ && notify != nullptr && parameters_.notify_on_close != 0 &&
      parentWidget() != nullptr && message >= QEvent::User && message <= QEvent::MaxUser) {
    // Set before sending, because sendEvent runs the receiver at once and it may close this window
    // again.
    notified_ = true;
    QEvent closed{QEvent::Type(message)};
    QCoreApplication::sendEvent(notify, &closed);
  }
  QDialog::done(result);
  emit closedByUser();
}

}  // namespace lumo::photobrowser
