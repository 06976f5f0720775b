#pragma once
// The folder tree of the browser: the home folder and the file-system root, folders only (hidden
// ones too), listed when an item is expanded and dropped again when it is collapsed.

#include <QTreeWidget>

namespace lumo::photobrowser {

class FolderTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit FolderTree(QWidget* parent = nullptr);

  static QString PathOf(const QTreeWidgetItem* item);
  // Expands the tree down to `path` (an absolute folder) and selects it; false when a step is
  // missing.
  bool SelectPath(const QString& path);

 signals:
  void folderSelected(const QString& path);

 private:
  QTreeWidgetItem* AddFolder(QTreeWidgetItem* parent, const QString& path, const QString& text);
  void Expand(QTreeWidgetItem* item);
  void Collapse(QTreeWidgetItem* item);
  void ShowMenu(const QPoint& at);
};

}  // namespace lumo::photobrowser
