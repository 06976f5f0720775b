// The photo browser plug-in through the loaded library, as the program uses it: the object's
// operations and reference counts, the closed notification, and the picture list's filter,
// thumbnails and drag data.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "imaging/picture_codec.h"
#include "photobrowser/photo_browser_object.h"
#include "tests/support/qt_application.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

// Counts the events of one type that reach it.
class NotifyWindow : public QWidget {
 public:
  // The type is a plain int because the plug-in takes its message number as one. The 8001 used
  // below lies in Qt's range for user events.
  explicit NotifyWindow(int type) : type_(type) {}
  int received = 0;

 protected:
  // Counts first and then passes the event on, so the widget still behaves normally.
  bool event(QEvent* e) override {
    if (e->type() == type_) ++received;
    return QWidget::event(e);
  }

 private:
  int type_;
};

// Builds a parameter record from zeroed memory. The title is cut to one byte less than its field,
// so the last byte stays zero and ends the string however long the title is.
PhotoBrowserParameters Parameters(QWidget* notify, uint8_t notify_on_close, int32_t message,
                                  const char* title = "Fotos") {
  PhotoBrowserParameters p{};
  p.notify_window = notify;
  std::strncpy(p.title, title, sizeof p.title - 1);
  p.notify_on_close = notify_on_close;
  p.notify_message = message;
  return p;
}

// Spins the event loop until `done` or five seconds have passed.
template <class F>
bool WaitFor(F done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asks once more after the loop, so a condition that came true in the last round of events still
  // counts as success.
  return done();
}

// Loads the plug-in afresh for each test and holds it through an owning pointer, so the object is
// given back when the fixture goes, unless a test releases it first.
class PhotoBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    browser_ = LoadComponent<PhotoBrowserObject>(kPhotoBrowserLibrary);
    ASSERT_NE(browser_, nullptr) << "libPhotoBrowser3.so beside the test";
  }
  // The cast is unchecked and relies on the plug-in's window being a QDialog. The result is null
  // until CreateModeless has made a window, and again once it has closed.
  QDialog* Window() const { return static_cast<QDialog*>(browser_->Window()); }

  LibraryObjectPtr<PhotoBrowserObject> browser_;
};

// The object starts with one reference. Adding one makes two, so the first drop answers null and
// only the second hands over the module.
TEST_F(PhotoBrowserTest, LastDroppedReferenceHandsBackTheModule) {
  EXPECT_EQ(ModuleLoadCount(kPhotoBrowserLibrary), 1);
  EXPECT_TRUE(browser_->AddReference());
  EXPECT_EQ(browser_->DropReference(), nullptr);
  ModuleHandle module = browser_->DropReference();
  EXPECT_NE(module, nullptr);
  // The host then deletes the object and unloads the library.
  PhotoBrowserObject* object = browser_.release();
  // The object goes before the library, because the code of Delete lives in that library. The
  // pointer was released beforehand so that the fixture does not delete the object a second time.
  object->Delete(1);
  SharedLibrary::Unload(module);
  EXPECT_EQ(ModuleLoadCount(kPhotoBrowserLibrary), 0);
}

// A refused RunModal answers -1, which is distinct from the 1 and 2 of a dialog that really ran.
TEST_F(PhotoBrowserTest, NothingRunsBeforeParametersAreSet) {
  NotifyWindow owner(8001);
  EXPECT_EQ(browser_->RunModal(&owner), -1);
  EXPECT_EQ(browser_->CreateModeless(&owner, 0), nullptr);
  EXPECT_EQ(browser_->Window(), nullptr);
  EXPECT_FALSE(browser_->Show(BrowserShow::kShow));
}

TEST_F(PhotoBrowserTest, ShowAnswersTheFormerVisibility) {
  ASSERT_TRUE(browser_->SetParameters(nullptr));  // all zero: no title, nobody told
  NotifyWindow owner(8001);
  ASSERT_NE(browser_->CreateModeless(&owner, 0), nullptr);
  EXPECT_EQ(Window()->windowTitle(), "File Browser");
  EXPECT_EQ(Window()->objectName(), "101");
  // Each step pairs a command with the visibility before it. The window starts hidden, so the
  // first show answers false and the second true; the first hide answers true and the second
  // false.
  const std::pair<BrowserShow, bool> steps[] = {{BrowserShow::kShow, false},
                                                {BrowserShow::kShow, true},
                                                {BrowserShow::kHide, true},
                                                {BrowserShow::kHide, false}};
  for (const auto& [command, was_visible] : steps) EXPECT_EQ(browser_->Show(command), was_visible);
}

// One way of closing: whether the message is asked for, whether the window gets an owner, and how
// many messages each closing should bring.
struct NotifyCase {
  const char* name;
  uint8_t notify_on_close;
  bool owned;
  int expected;
};

class NotifyTest : public PhotoBrowserTest, public ::testing::WithParamInterface<NotifyCase> {};

// The notify window is named in the parameters in every case, yet the case without an owner
// expects no message: both the flag and an owner are needed.
TEST_P(NotifyTest, ClosingTellsTheNotifyWindowOnceWhenAsked) {
  const NotifyCase& c = GetParam();
  NotifyWindow notify(8001);
  const PhotoBrowserParameters p = Parameters(&notify, c.notify_on_close, 8001);
  ASSERT_TRUE(browser_->SetParameters(&p));
  ASSERT_NE(browser_->CreateModeless(c.owned ? &notify : nullptr, 0), nullptr);
  EXPECT_EQ(Window()->windowTitle(), "Fotos");
  browser_->Show(BrowserShow::kShow);
  Window()->close();  // the close box
  // Checked before any events are processed, so the message must have arrived by the time close()
  // returns.
  EXPECT_EQ(notify.received, c.expected);
  EXPECT_EQ(browser_->Window(), nullptr);
  EXPECT_FALSE(browser_->Show(BrowserShow::kShow));
  // Handles what the closing may have left in the queue. A second message arriving late would then
  // show in the final count.
  QApplication::processEvents();
  // A new window comes on the next create, and deleting the object closes it with the message.
  ASSERT_NE(browser_->CreateModeless(c.owned ? &notify : nullptr, 0), nullptr);
  // This window was never shown, but its closing counts like the first one, so the total is twice
  // the expected number.
  browser_.reset();
  EXPECT_EQ(notify.received, 2 * c.expected);
}

// The case name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NotifyTest,
                         ::testing::Values(NotifyCase{"Asked", 1, true, 1},
                                           NotifyCase{"NotAsked", 0, true, 0},
                                           NotifyCase{"WithoutOwner", 1, false, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PhotoBrowserTest, RunModalAnswersOkOrCancel) {
  NotifyWindow notify(8001);
  const PhotoBrowserParameters p = Parameters(&notify, 1, 8001);
  ASSERT_TRUE(browser_->SetParameters(&p));
  for (auto [accept, expected] : {std::pair{true, 1}, std::pair{false, 2}}) {
    // RunModal blocks, so the answer has to be queued before the call and is given from inside the
    // dialog's own event loop. The flag is copied into a new capture because a structured binding
    // cannot be captured directly before C++20.
    QTimer::singleShot(0, [accept = accept] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      accept ? dialog->accept() : dialog->reject();
    });
    EXPECT_EQ(browser_->RunModal(&notify), expected);
  }
  // Two runs, two messages: accepting and cancelling both count as closing.
  EXPECT_EQ(notify.received, 2);
  EXPECT_EQ(browser_->Window(), nullptr);
}

// Adds a scratch folder of mixed entries and an open browser window that has this folder selected.
class PictureListTest : public PhotoBrowserTest {
 protected:
  void SetUp() override {
    PhotoBrowserTest::SetUp();
    const auto folder = scratch_.path();
    PlainPicture photo = test::MakePhotoLike(160, 120, 24);
    auto jpeg = EncodePicture(PictureType::kJpeg, photo.image(), 80);
    ASSERT_TRUE(jpeg);
    // All three files hold the same JPEG bytes, so logo.png can only be left out because of its
    // name, not its content.
    for (const char* name : {"photo.JPG", "scan.jpeg", "logo.png"})
      ASSERT_TRUE(WriteFileBytes((folder / name).string(), *jpeg));
    // A folder and a link that both carry a picture's extension; neither may appear in the list.
    std::filesystem::create_directory(folder / "holiday.jpg");
    std::filesystem::create_symlink(folder / "photo.JPG", folder / "link.jpg");

    ASSERT_TRUE(browser_->SetParameters(nullptr));
    owner_.show();
    ASSERT_NE(browser_->CreateModeless(&owner_, 0), nullptr);
    browser_->Show(BrowserShow::kShow);
    auto* tree = Window()->findChild<QTreeWidget*>("10001");
    ASSERT_NE(tree, nullptr);
    Select(QString::fromStdString(folder.string()));
  }
  // Walks the tree down to the folder, as a user would click through it.
  void Select(const QString& path) {
    // Starts at the top-level item whose tooltip is "/" and goes down one path part at a time. For
    // /tmp/x that is the root, then tmp, then x. A part that is not found fails the test with its
    // name.
    auto* tree = Window()->findChild<QTreeWidget*>("10001");
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->toolTip(0) == "/") item = tree->topLevelItem(i);
    ASSERT_NE(item, nullptr);
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
      // Opens the level before its children are searched, so a branch that is filled on opening
      // has them by then.
      item->setExpanded(true);
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == part) next = item->child(i);
      ASSERT_NE(next, nullptr) << part.toStdString();
      item = next;
    }
    // Only the last folder becomes current, so the list is not sent through the folders on the
    // way.
    tree->setCurrentItem(item);
  }
  QAbstractItemView* View(const char* name) const {
    return Window()->findChild<QAbstractItemView*>(name);
  }
  // Reads the names below the view's root index, which is the folder on show. They are sorted so
  // that comparisons do not depend on the row order.
  QStringList Listed(QAbstractItemView* view) const {
    QStringList names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
      names << view->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
  }

  // These members are destroyed before browser_ in the base class, owner_ first and then the
  // folder, so the plug-in object outlives its owner window.
  test::ScratchFolder scratch_;
  QWidget owner_;
};

TEST_F(PictureListTest, ListsOnlyPictureFilesWithoutRegardToCase) {
  QAbstractItemView* details = View("PictureDetails");
  ASSERT_NE(details, nullptr);
  // Waits for at least two names rather than exactly two, so that a wrongly listed entry reaches
  // the exact comparison below instead of running out the time.
  EXPECT_TRUE(WaitFor([&] { return Listed(details).size() >= 2; }));
  QApplication::processEvents();
  EXPECT_EQ(Listed(details), (QStringList{"photo.JPG", "scan.jpeg"}));
}

TEST_F(PictureListTest, ThumbnailsArriveAndFilesDragOutAsUrls) {
  Window()->findChild<QAction*>("ThumbnailsMode")->trigger();
  QAbstractItemView* icons = View("PictureThumbnails");
  ASSERT_NE(icons, nullptr);
  ASSERT_TRUE(WaitFor([&] { return Listed(icons).size() == 2; }));
  QModelIndex photo;
  for (int row = 0; row < 2; ++row) {
    QModelIndex at = icons->model()->index(row, 0, icons->rootIndex());
    if (at.data().toString() == "photo.JPG") photo = at;
  }
  ASSERT_TRUE(photo.isValid());
  (void)photo.data(Qt::DecorationRole);
  // Reading the decoration above asks for the thumbnail, and this role turns true once it is
  // there. Reading the picture earlier could give something else.
  ASSERT_TRUE(WaitFor([&] { return photo.data(Qt::UserRole + 2).toBool(); }));
  // 160 x 120 reduced to 96 x 72, centred on a 96-pixel square.
  const QImage thumbnail = photo.data(Qt::DecorationRole).value<QPixmap>().toImage();
  // The longer side sets the scale, 96 / 160 = 0.6, so the height is 72. That leaves (96 - 72) / 2
  // = 12 clear rows above and below, and the photo fills rows 12 to 83; the four pixels sit on
  // either side of those edges.
  ASSERT_EQ(thumbnail.size(), QSize(96, 96));
  EXPECT_EQ(qAlpha(thumbnail.pixel(48, 11)), 0);
  EXPECT_EQ(qAlpha(thumbnail.pixel(48, 12)), 255);
  EXPECT_EQ(qAlpha(thumbnail.pixel(48, 83)), 255);
  EXPECT_EQ(qAlpha(thumbnail.pixel(48, 84)), 0);
  // mimeData hands its result to the caller, who has to delete it.
  std::unique_ptr<QMimeData> dragged(icons->model()->mimeData({photo}));
  ASSERT_NE(dragged, nullptr);
  ASSERT_EQ(dragged->urls().size(), 1);
  EXPECT_EQ(dragged->urls()[0],
            QUrl::fromLocalFile(QString::fromStdString((scratch_.path() / "photo.JPG").string())));
}

TEST_F(PictureListTest, DetailsRowsAreOneLineHighAgainAfterThumbnails) {
  auto* details = static_cast<QTreeView*>(View("PictureDetails"));
  ASSERT_TRUE(WaitFor([&] { return Listed(details).size() == 2; }));
  const QModelIndex first = details->model()->index(0, 0, details->rootIndex());
  const int line = details->fontMetrics().height();
  Window()->findChild<QAction*>("ThumbnailsMode")->trigger();
  (void)first.data(Qt::DecorationRole);
  // The thumbnail must really have arrived before switching back, or the row height would be
  // measured without the thing that could stretch it.
  ASSERT_TRUE(WaitFor([&] { return first.data(Qt::UserRole + 2).toBool(); }));
  Window()->findChild<QAction*>("DetailsMode")->trigger();
  QApplication::processEvents();
  // A row stretched by a 96-pixel thumbnail would be far above two text lines, while the allowance
  // leaves room for the style's own padding.
  EXPECT_LT(details->visualRect(first).height(), 2 * line);
}

}  // namespace
}  // namespace lumo
