/*
 * Shows folders as a tree that is filled lazily: a row keeps its path under an item role, gets its
 * children listed from disk on expansion and loses them on collapse. The tree's own signals drive
 * Expand and Collapse, and a change of the current item is passed on as folderSelected. SelectPath
 * takes the same route, opening one level at a time and then reading the children that Expand has
 * just added.
 */
#include "photobrowser/folder_tree.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QMenu>
#include <QUrl>

#include "settings/localisation.h"

namespace lumo::photobrowser {
namespace {

constexpr int kPathRole = Qt::UserRole + 1;
constexpr QDir::Filters kFolders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;

QString Text(const char* english) {
  return QString::fromStdString(LookupText("PhotoBrowser", english));
}

// Stops at the first entry, so a new row costs one short look into its folder instead of a full
// listing.
bool HasSubfolder(const QString& path) {
  return QDirIterator(path, kFolders).hasNext();
}

// The platform's wait cursor for the length of a scope.
struct WaitCursor {
  // Override cursors stack, so each set needs exactly one restore; the deleted copies keep that
  // pairing.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("10001"));
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QTreeWidget::itemExpanded, this, &FolderTree::Expand);
  connect(this, &QTreeWidget::itemCollapsed, this, &FolderTree::Collapse);
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr) emit folderSelected(PathOf(item));
  });
  connect(this, &QWidget::customContextMenuRequested, this, &FolderTree::ShowMenu);

  QTreeWidgetItem* home = AddFolder(nullptr, QDir::homePath(), Text("Home"));
  AddFolder(nullptr, QDir::rootPath(), QDir::rootPath());
  // folderSelected goes out here before the creator can have connected to it, so the first folder
  // has to be taken from currentItem().
  setCurrentItem(home);
  home->setExpanded(true);
}

QString FolderTree::PathOf(const QTreeWidgetItem* item) {
  return item != nullptr ? item->data(0, kPathRole).toString() : QString();
}

QTreeWidgetItem* FolderTree::AddFolder(QTreeWidgetItem* parent, const QString& path,
                                       const QString& text) {
  static const QFileIconProvider icons;
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setText(0, text);
  item->setToolTip(0, path);
  item->setData(0, kPathRole, path);
  item->setIcon(0, icons.icon(QFileIconProvider::Folder));
  item->setChildIndicatorPolicy(HasSubfolder(path) ? QTreeWidgetItem::ShowIndicator
                                                   : QTreeWidgetItem::DontShowIndicator);
  return item;
}

void FolderTree::Expand(QTreeWidgetItem* item) {
  // Collapse drops the children, so any that are present already belong to this expansion.
  if (item->childCount() > 0) return;
  WaitCursor wait;
  const QString path = PathOf(item);
  const QFileInfoList folders =
      QDir(path).entryInfoList(kFolders, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
  setUpdatesEnabled(false);
  for (const QFileInfo& folder : folders)
    AddFolder(item, folder.absoluteFilePath(), folder.fileName());
  // Collapse turns the arrow on without looking at the disk; an empty listing takes it off again.
  if (folders.isEmpty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
  setUpdatesEnabled(true);
}

void FolderTree::Collapse(QTreeWidgetItem* item) {
  // Listed anew on the next expansion, so folders made meanwhile show up.
  const bool current_inside = currentItem() != nullptr && currentItem() != item &&
                              PathOf(currentItem()).startsWith(PathOf(item));
  if (current_inside) setCurrentItem(item);
  qDeleteAll(item->takeChildren());
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

bool FolderTree::SelectPath(const QString& path) {
  const QString wanted = QDir::cleanPath(QDir(path).absolutePath());
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QString root = PathOf(topLevelItem(i));
    // The file-system root already ends in a slash, and a second one would match nothing. For
    // /home/ann/pics both / and /home/ann match; the longer one wins, so the walk starts at the
    // home folder.
    if (wanted == root || wanted.startsWith(root.endsWith('/') ? root : root + '/')) {
      if (item == nullptr || root.size() > PathOf(item).size()) item = topLevelItem(i);
    }
  }
  while (item != nullptr && PathOf(item) != wanted) {
    // Opening a closed item runs Expand before this returns, so the loop below finds its children.
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && next == nullptr; ++i) {
      const QString child = PathOf(item->child(i));
      // With the slash added, /home/ann does not pass for a parent of /home/anna.
      if (wanted == child || wanted.startsWith(child + '/')) next = item->child(i);
    }
    item = next;
  }
  if (item == nullptr) return false;
  setCurrentItem(item);
  scrollToItem(item);
  return true;
}

void FolderTree::ShowMenu(const QPoint& at) {
  QTreeWidgetItem* item = itemAt(at);
  if (item == nullptr) return;
  QMenu menu(this);
  QAction* open = menu.addAction(Text("Open"));
  QAction* refresh = menu.addAction(Text("Refresh"));
  QAction* chosen = menu.exec(viewport()->mapToGlobal(at));
  if (chosen == open) {
    (void)QDesktopServices::openUrl(QUrl::fromLocalFile(PathOf(item)));
  } else if (chosen == refresh && item->isExpanded()) {
    // Expand lists only an item without children, and itemExpanded comes only when a closed item
    // opens, hence the drop, the closing and the reopening. A closed item needs none of this.
    Collapse(item);
    item->setExpanded(false);
    item->setExpanded(true);
  }
}

}  // namespace lumo::photobrowser
