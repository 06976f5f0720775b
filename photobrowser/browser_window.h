#pragma once
// The "File Browser" window: a splitter with the folder tree on the left and the picture list of
// the selected folder on the right. Closing it (Enter, Escape, the close box) sends the notify
// message once when the parameter record asks for it and the window has an owner.

#include <QDialog>

#include "photobrowser/photo_browser_object.h"
#include "photobrowser/picture_list.h"

class QSplitter;

namespace lumo::photobrowser {

class FolderTree;

class BrowserWindow : public QDialog {
  Q_OBJECT

 public:
  BrowserWindow(const PhotoBrowserParameters& parameters, PictureList::Mode mode, QWidget* owner);
  ~BrowserWindow() override;

  PictureList::Mode mode() const;
  FolderTree* tree() const { return tree_; }

  void done(int result) override;

 signals:
  // After the notification, for the modeless window: the browser forgets and destroys it.
  void closedByUser();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Place();

  PhotoBrowserParameters parameters_;
  QSplitter* splitter_;
  FolderTree* tree_;
  PictureList* list_;
  bool placed_ = false;
  bool notified_ = false;
};

}  // namespace lumo::photobrowser
