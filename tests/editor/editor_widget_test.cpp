// The editor's document window on the real controller: a drag through Qt mouse events moves a
// layer and one undo puts it back, a release outside the window abandons the drag, hover sets the
// editing cursors, and the painting shows the page and inverts outlines reversibly.
#include "editor/ui/editor_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "editor/commands.h"
#include "editor/new_document.h"
#include "tests/support/fake_editor_host.h"
#include "tests/support/qt_application.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

// The frame's host passes the window-level requests to the widget; this one also records them.
class WidgetHost : public test::FakeEditorHost {
 public:
  EditorWidget* widget = nullptr;

  void Repaint() override {
    FakeEditorHost::Repaint();
    if (widget != nullptr) widget->RequestRepaint();
  }
  void DrawOutline(const Rect& rect) override {
    FakeEditorHost::DrawOutline(rect);
    if (widget != nullptr) widget->DrawXorOutline(rect);
  }
  void SetCursorShape(CursorShape shape) override {
    FakeEditorHost::SetCursorShape(shape);
    if (widget != nullptr) widget->SetCursorShape(shape);
  }
};

Rect Shift(const Rect& r, int32_t dx, int32_t dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

class EditorWidgetTest : public test::MemoryTest {
 protected:
  void SetUp() override {
    MemoryTest::SetUp();
    host_.area = {420, 640};
    auto opened = OpenEditorWindow(host_, memory_.get(), kPrinterKxR900, PaperKind(0), kPortrait,
                                   "Unknown 1 --> Photo");
    ASSERT_TRUE(opened) << opened.error();
    editor_ = std::move(*opened);
    PlainPicture picture = test::MakePhotoLike(160, 240, 24);
    ASSERT_TRUE(editor_->SetTemplatePictures(picture.get(), nullptr));
    ASSERT_TRUE(editor_->AddPhotoFrame({400, 400, 1000, 800}, 1));
    frame_ = editor_->document()->last();
    ASSERT_NE(frame_->frame(), nullptr);
    ASSERT_EQ(editor_->document()->selected(), frame_);

    widget_ = std::make_unique<EditorWidget>(*editor_);
    host_.widget = widget_.get();
    const Rect& view = editor_->view_origin();
    widget_->resize(view.Width() + 40, view.Height() + 40);
    widget_->show();
    ASSERT_EQ(editor_->view_origin().left, 20);
    ASSERT_EQ(editor_->view_origin().top, 20);
  }
  void TearDown() override {
    host_.widget = nullptr;
    widget_.reset();
    editor_.reset();
    MemoryTest::TearDown();
  }

  // Window coordinates of a point of the frame's view rectangle.
  QPoint InFrame(int32_t dx, int32_t dy) const {
    const Rect r = WindowRect(frame_->layer()->view_rect());
    return QPoint(r.left + dx, r.top + dy);
  }
  Rect WindowRect(const Rect& view_rect) const {
    return Shift(view_rect, editor_->view_origin().left, editor_->view_origin().top);
  }
  // Sent straight to the widget, as the mouse grab delivers them during a drag.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(widget_->mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget_.get(), &event);
  }
  void Press(QPoint at) { Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
  void DragTo(QPoint at) { Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
  void Hover(QPoint at) { Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
  void Release(QPoint at) { Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

  QImage Shot() const { return widget_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  WidgetHost host_;
  std::unique_ptr<EditorWindow> editor_;
  std::unique_ptr<EditorWidget> widget_;
  LayerEntry* frame_ = nullptr;
};

TEST_F(EditorWidgetTest, DragMovesTheFrameAndOneUndoPutsItBack) {
  const Rect view_before = frame_->layer()->view_rect();
  const QPoint start = InFrame(40, 30);
  Press(start);
  EXPECT_EQ(editor_->drag_code(), editing::kHitBody);
  DragTo(start + QPoint(10, 5));
  DragTo(start + QPoint(30, 20));
  // During the drag only the moving outline is inverted, not the frame at its old place.
  EXPECT_EQ(widget_->inverted_frames(),
            (std::vector<Rect>{WindowRect(Shift(view_before, 30, 20))}));
  Release(start + QPoint(30, 20));

  EXPECT_EQ(editor_->drag_code(), editing::kHitNothing);
  EXPECT_EQ(frame_->layer()->view_rect(), Shift(view_before, 30, 20));
  EXPECT_TRUE(host_.IsEnabled(command::kUndo));
  // After the release the selection frame is painted anew where the frame now is.
  EXPECT_EQ(widget_->inverted_frames(),
            (std::vector<Rect>{WindowRect(frame_->layer()->view_rect())}));

  // The record keeps view rectangles: the page rectangle comes back from the view one.
  editor_->Undo();
  EXPECT_EQ(frame_->layer()->view_rect(), view_before);
  EXPECT_TRUE(host_.IsEnabled(command::kRedo));
}

TEST_F(EditorWidgetTest, ReleaseOutsideTheWindowAbandonsTheDrag) {
  const int records = editor_->undo_history()->NewestDistance();
  const Rect view_before = frame_->layer()->view_rect();
  const QPoint start = InFrame(20, 20);
  Press(start);
  DragTo(start + QPoint(-15, 10));
  Release(QPoint(-40, widget_->height() + 30));

  EXPECT_EQ(editor_->drag_code(), editing::kHitNothing);
  EXPECT_EQ(editor_->undo_history()->NewestDistance(), records);  // no undo record
  // A move has placed the layer already; it shows with its selection frame again.
  EXPECT_EQ(frame_->layer()->view_rect(), Shift(view_before, -15, 10));
  EXPECT_EQ(widget_->inverted_frames(),
            (std::vector<Rect>{WindowRect(frame_->layer()->view_rect())}));
}

TEST_F(EditorWidgetTest, HoverShowsTheEditingCursorsAndFallsBackToTheArrow) {
  const Rect r = WindowRect(frame_->layer()->view_rect());
  struct Case {
    QPoint at;
    CursorShape cursor;
  };
  const Case cases[] = {
      {InFrame(40, 30), kCursorMove},
      {QPoint(r.left, r.top), kCursorDiagonalDown},
      {QPoint(r.right, r.top + 2), kCursorDiagonalUp},
      {QPoint(r.left + r.Width() / 2, r.bottom - 3), kCursorVertical},
      {QPoint(r.right + 4, r.top + r.Height() / 2), kCursorHorizontal},
      {QPoint(r.right + 30, r.bottom + 30), kCursorArrow},  // outside the selected frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.cursor));
    Hover(c.at);
    EXPECT_EQ(widget_->cursor_resource(), c.cursor);
  }
  EXPECT_EQ(widget_->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(EditorWidgetTest, PaintsThePageOverTheScrollBarColourAndInvertsOutlinesReversibly) {
  // Deselected, so only the page itself is painted.
  Press(QPoint(5, 5));
  Release(QPoint(5, 5));
  ASSERT_EQ(editor_->document()->selected(), nullptr);
  const QImage plain = Shot();
  const RasterImage* view = editor_->document()->GetViewPicture();
  ASSERT_NE(view, nullptr);
  const Rect& origin = editor_->view_origin();
  for (QPoint p : {QPoint(0, 0), QPoint(view->width - 1, view->height - 1),
                   QPoint(view->width / 3, view->height / 2)}) {
    const uint8_t* bgr = view->Row(p.y()) + 3 * p.x();
    EXPECT_EQ(plain.pixel(p + QPoint(origin.left, origin.top)), qRgb(bgr[2], bgr[1], bgr[0]));
  }
  EXPECT_EQ(QColor(plain.pixel(3, 3)), widget_->palette().color(QPalette::Button));

  const Rect outline{60, 70, 160, 130};
  widget_->DrawXorOutline(outline);
  const QImage once = Shot();
  auto inverted = [&](int x, int y) {
    return once.pixel(x, y) == (~plain.pixel(x, y) | 0xFF000000u);
  };
  EXPECT_TRUE(inverted(60, 70));     // the outline's first pixel
  EXPECT_TRUE(inverted(159, 129));   // its last corner
  EXPECT_TRUE(inverted(55, 65));     // a grip's corner
  EXPECT_FALSE(inverted(65, 70));    // outline and grip cross: inverted twice
  EXPECT_FALSE(inverted(100, 100));  // inside
  widget_->DrawXorOutline(outline);
  EXPECT_EQ(Shot(), plain);
}

}  // namespace
}  // namespace lumo
