/*
 * Shows the pictures of one folder in two views, a details tree and an icon list, that share one
 * proxy model over QFileSystemModel. When a row without a thumbnail is painted in thumbnail mode,
 * data() returns a placeholder and queues a decoding job; the worker reduces the picture to a
 * small QImage and posts it to the model's thread, where Arrived stores it and reports the row as
 * changed, so the next paint finds it. A generation number, raised at each change of folder, makes
 * jobs and results of the previous folder drop out.
 */
#include "photobrowser/picture_list.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "imaging/picture_codec.h"
#include "settings/localisation.h"

namespace lumo::photobrowser {
namespace {

QString Text(const char* english) {
  return QString::fromStdString(LookupText("PhotoBrowser", english));
}

constexpr qsizetype kKeptThumbnails = 4000;

// Each thumbnail pixel is the mean of the source pixels it covers.
QImage Reduce(const RasterImage& picture) {
  // The longer side becomes kThumbnailSide, so 4000 x 3000 gives 96 x 72, and smaller pictures are
  // enlarged. The minimum of 1 keeps a 5000 x 20 strip from getting height 0. The picture needs at
  // least one pixel, since side is a divisor.
  const int side = std::max(picture.width, picture.height);
  const int w = std::max(1, int(int64_t(picture.width) * kThumbnailSide / side));
  const int h = std::max(1, int(int64_t(picture.height) * kThumbnailSide / side));
  QImage image(w, h, QImage::Format_RGB888);
  for (int ty = 0; ty < h; ++ty) {
    const int y0 = int(int64_t(ty) * picture.height / h);
    const int y1 = std::max(y0 + 1, int(int64_t(ty + 1) * picture.height / h));
    uchar* out = image.scanLine(ty);
    for (int tx = 0; tx < w; ++tx) {
      const int x0 = int(int64_t(tx) * picture.width / w);
      // When reducing, neighbouring ranges meet without gap or overlap: at width 4000, column 1
      // covers 41 to 82 and column 2 starts at 83. When enlarging, a range could come out empty,
      // so it is widened to one pixel, which also keeps n above 0.
      const int x1 = std::max(x0 + 1, int(int64_t(tx + 1) * picture.width / w));
      uint64_t sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = picture.Row(y) + 3 * x0;
        for (int x = x0; x < x1; ++x, p += 3) {
          // Source pixels hold blue first, while Format_RGB888 wants red first.
          sum[0] += p[2];
          sum[1] += p[1];
          sum[2] += p[0];
        }
      }
      const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
      for (int c = 0; c < 3; ++c) out[3 * tx + c] = uchar(sum[c] / n);
    }
  }
  return image;
}

// Centred on a transparent square of the thumbnail side.
QPixmap OnSquare(const QPixmap& picture) {
  QPixmap square(kThumbnailSide, kThumbnailSide);
  square.fill(Qt::transparent);
  QPainter painter(&square);
  painter.drawPixmap((kThumbnailSide - picture.width()) / 2,
                     (kThumbnailSide - picture.height()) / 2, picture);
  return square;
}

}  // namespace

ThumbnailModel::ThumbnailModel(QObject* parent)
    : QIdentityProxyModel(parent), generation_(std::make_shared<std::atomic<int>>(0)) {
  // Decoding camera photos is memory-hungry; a few at a time keep the machine usable.
  pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
  waiting_ = OnSquare(QFileIconProvider().icon(QFileIconProvider::File).pixmap(48, 48));
}

ThumbnailModel::~ThumbnailModel() {
  // Nothing may run once the library that holds this code is released.
  FolderChanged();
  // FolderChanged has emptied the queue, so this waits only for the jobs already running.
  pool_.waitForDone();
}

void ThumbnailModel::SetThumbnails(bool on) {
  if (on == thumbnails_) return;
  // Every row's decoration, and with it its height, changes: the views measure their rows again,
  // so the details go back to one line a row after the thumbnails.
  emit layoutAboutToBeChanged();
  thumbnails_ = on;
  emit layoutChanged();
}

void ThumbnailModel::FolderChanged() {
  // Raised before the queue is cleared, so a job that starts in between already finds itself
  // outdated. Clearing pending_ lets a path be asked for again when its folder is shown once more.
  ++*generation_;
  pool_.clear();
  pending_.clear();
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
  const bool decoration = role == Qt::DecorationRole || role == kThumbnailReadyRole;
  if (!thumbnails_ || !decoration || index.column() != 0)
    return QIdentityProxyModel::data(index, role);
  // The cast is unchecked: the source must be a QFileSystemModel, which PictureList sets.
  const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
  const QString path = files->filePath(mapToSource(index));
  auto made = made_.constFind(path);
  if (role == kThumbnailReadyRole) return made != made_.constEnd();
  if (made != made_.constEnd()) return *made;
  Request(path);
  return waiting_;
}

void ThumbnailModel::Request(const QString& path) const {
  // Views ask again at each repaint; a path still in work is not queued twice.
  if (pending_.contains(path)) return;
  pending_.insert(path);
  const int generation = *generation_;
  auto current = generation_;
  // The model outlives every job: its destructor waits for the pool.
  auto* model = const_cast<ThumbnailModel*>(this);
  pool_.start([path, generation, current, model] {
    // A job that leaves here reports nothing, which strands no path, because FolderChanged empties
    // pending_ as well.
    if (*current != generation) return;
    QImage image;
    Result<DecodedPicture> decoded =
        DecodePictureFileForPreview(path.toStdString(), 24, kThumbnailSide);
    // A failed decode leaves the image null and is still delivered, so that Arrived takes the path
    // out of pending_; the row keeps its placeholder.
    if (decoded) image = Reduce(decoded->picture.image());
    // Delivered on the model's thread; a model deleted before then takes the event with it.
    QMetaObject::invokeMethod(
        model, [model, path, image, generation] { model->Arrived(path, image, generation); },
        Qt::QueuedConnection);
  });
}

void ThumbnailModel::Arrived(const QString& path, const QImage& image, int generation) {
  pending_.remove(path);
  if (generation != *generation_ || image.isNull()) return;
  // Enough for a few large folders; past that they are all made again as they are shown.
  if (made_.size() >= kKeptThumbnails) made_.clear();
  // The pixmap is made here and not in the worker because QPixmap belongs to the GUI thread.
  made_.insert(path, OnSquare(QPixmap::fromImage(image)));
  const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
  const QModelIndex at = mapFromSource(files->index(path));
  if (at.isValid()) emit dataChanged(at, at, {Qt::DecorationRole});
}

PictureList::PictureList(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
  files_ = new QFileSystemModel(this);
  files_->setObjectName(QStringLiteral("PictureFiles"));
  files_->setReadOnly(true);
  files_->setFilter(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
  files_->setNameFilters({QStringLiteral("*.jpg"), QStringLiteral("*.bmp"), QStringLiteral("*.gif"),
                          QStringLiteral("*.tif"), QStringLiteral("*.jpeg")});
  // Files that fail the name filters are hidden; the default would show them greyed out.
  files_->setNameFilterDisables(false);
  thumbnails_ = new ThumbnailModel(this);
  thumbnails_->setSourceModel(files_);

  details_ = new QTreeView(this);
  details_->setObjectName(QStringLiteral("PictureDetails"));
  details_->setRootIsDecorated(false);
  details_->setItemsExpandable(false);
  details_->setSortingEnabled(true);
  details_->sortByColumn(0, Qt::AscendingOrder);
  icons_ = new QListView(this);
  icons_->setObjectName(QStringLiteral("PictureThumbnails"));
  icons_->setViewMode(QListView::IconMode);
  icons_->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
  // Cells of 120 x 132: the space beyond the 96 pixel square is left for the file name.
  icons_->setGridSize(QSize(kThumbnailSide + 24, kThumbnailSide + 36));
  icons_->setResizeMode(QListView::Adjust);
  icons_->setMovement(QListView::Static);
  icons_->setUniformItemSizes(true);
  icons_->setWordWrap(true);
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
    view->setModel(thumbnails_);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDefaultDropAction(Qt::CopyAction);
    connect(view, &QAbstractItemView::doubleClicked, this, &PictureList::Open);
  }
  // One selection serves both views, so it survives a change of mode. This has to follow setModel,
  // which gives each view a selection model of its own.
  details_->setSelectionModel(icons_->selectionModel());
  details_->header()->resizeSection(0, 180);

  auto* bar = new QToolBar(this);
  bar->setIconSize(QSize(16, 16));
  auto* group = new QActionGroup(this);
  QAction* as_details = bar->addAction(Text("Details"));
  QAction* as_thumbnails = bar->addAction(Text("Thumbnails"));
  for (QAction* a : {as_details, as_thumbnails}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  as_details->setObjectName(QStringLiteral("DetailsMode"));
  as_thumbnails->setObjectName(QStringLiteral("ThumbnailsMode"));
  (mode == Mode::kDetails ? as_details : as_thumbnails)->setChecked(true);
  // triggered fires for the user's click but not for setChecked above, so the starting mode is
  // applied by the SetMode call at the end.
  connect(as_details, &QAction::triggered, this, [this] { SetMode(Mode::kDetails); });
  connect(as_thumbnails, &QAction::triggered, this, [this] { SetMode(Mode::kThumbnails); });

  views_ = new QStackedWidget(this);
  views_->addWidget(details_);
  views_->addWidget(icons_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(views_, 1);
  SetMode(mode);
}

void PictureList::ShowFolder(const QString& path) {
  if (path == folder_) return;
  folder_ = path;
  thumbnails_->FolderChanged();
  // setRootPath answers with an index of the file model; the views show the proxy and need its
  // counterpart there.
  const QModelIndex root = thumbnails_->mapFromSource(files_->setRootPath(path));
  details_->setRootIndex(root);
  icons_->setRootIndex(root);
}

void PictureList::SetMode(Mode mode) {
  mode_ = mode;
  thumbnails_->SetThumbnails(mode == Mode::kThumbnails);
  views_->setCurrentWidget(mode == Mode::kThumbnails ? static_cast<QWidget*>(icons_) : details_);
}

void PictureList::Open(const QModelIndex& index) {
  const QString path = files_->filePath(thumbnails_->mapToSource(index));
  if (!path.isEmpty()) (void)QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace lumo::photobrowser
