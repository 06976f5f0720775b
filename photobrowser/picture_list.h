#pragma once
// The right pane of the browser: the picture files of one folder (names ending in .jpg, .bmp,
// .gif, .tif or .jpeg in any case; no folders, no symbolic links) as a details list or as
// thumbnails, which worker threads make with the program's own decoders. Files are dragged out as
// file URLs.

#include <QHash>
#include <QIdentityProxyModel>
#include <QPixmap>
#include <QSet>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <memory>

class QFileSystemModel;
class QListView;
class QStackedWidget;
class QTreeView;

namespace lumo::photobrowser {

inline constexpr int kThumbnailSide = 96;
// True on a row whose decoration is its made thumbnail.
inline constexpr int kThumbnailReadyRole = Qt::UserRole + 2;

// Thumbnails stand in for the file icons while the list shows them; they are made on request,
// only for the rows a view paints.
class ThumbnailModel : public QIdentityProxyModel {
  Q_OBJECT

 public:
  explicit ThumbnailModel(QObject* parent = nullptr);
  ~ThumbnailModel() override;

  void SetThumbnails(bool on);
  // Forgets what was asked for another folder; made thumbnails stay.
  void FolderChanged();
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  void Request(const QString& path) const;
  void Arrived(const QString& path, const QImage& image, int generation);

  bool thumbnails_ = false;
  mutable QHash<QString, QPixmap> made_;
  QPixmap waiting_;  // the file icon on a thumbnail-sized square, so every row has one size
  mutable QSet<QString> pending_;
  mutable QThreadPool pool_;
  std::shared_ptr<std::atomic<int>> generation_;
};

class PictureList : public QWidget {
  Q_OBJECT

 public:
  enum class Mode { kDetails, kThumbnails };
  explicit PictureList(Mode mode, QWidget* parent = nullptr);

  void ShowFolder(const QString& path);
  void SetMode(Mode mode);
  Mode mode() const { return mode_; }

 private:
  void Open(const QModelIndex& index);

  QFileSystemModel* files_;
  ThumbnailModel* thumbnails_;
  QStackedWidget* views_;
  QTreeView* details_;
  QListView* icons_;
  Mode mode_;
  QString folder_;
};

}  // namespace lumo::photobrowser
