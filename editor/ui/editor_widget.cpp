/*
 * Shows an EditorWindow as a Qt widget: mouse, resize and activation events are passed on to the
 * controller, while other methods carry out repaints, outlines, cursors and menus. The visible
 * outlines live in frames_, in widget coordinates. RequestRepaint rebuilds that list from the
 * selected layer, DrawXorOutline toggles single entries, and paintEvent draws them over the page.
 * Outlines are thus never inverted on screen directly, and any exposed part can be painted again
 * from the list.
 */
#include "editor/ui/editor_widget.h"

#include <QAction>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>

#include "editor/ui/editor_cursors.h"
#include "editor/ui/selection_painter.h"
#include "editor/ui/view_painting.h"

namespace lumo {
namespace {

// Whether the controller sees the left button held during the event. It is told, not read from
// the event: a press of the right button or a release outside the window reports it up.
enum class LeftButton { kUp, kHeld };

MouseEvent ToMouseEvent(const QMouseEvent& event, LeftButton left) {
  const QPoint at = event.position().toPoint();
  return MouseEvent{at.x(), at.y(), left == LeftButton::kHeld,
                    (event.modifiers() & Qt::ShiftModifier) != 0};
}

QRect ToQRect(const Rect& r) {
  // Built from width and height, because QRect made from two corners counts the right and bottom
  // pixels as inside.
  return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

EditorWidget::EditorWidget(EditorWindow& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  // Qt then does not clear the background first, so paintEvent has to cover the whole exposed area
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt reports moves only while a button is down, and the cursor could not
  // change on hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  // The controller opens its own menus on a right press.
  setContextMenuPolicy(Qt::PreventContextMenu);
  setWindowTitle(QString::fromStdString(editor_.title()));
  WatchSubWindow();
}

QSize EditorWidget::sizeHint() const {
  const Rect& view = editor_.view_origin();
  return QSize(view.Width() + 20, view.Height() + 20);
}

void EditorWidget::RequestRepaint() {
  // The platform's repaint wipes every inverted outline and paints the selection frame anew.
  ResetFrames();
  update();
}

void EditorWidget::DrawXorOutline(const Rect& window_rect) {
  // Drawing the same rectangle twice removes it, as inverting pixels twice would. If a drag draws
  // A, then A again and B, only B remains. The match is exact, so an outline must be erased with
  // the very coordinates it was drawn with.
  auto same = std::find(frames_.begin(), frames_.end(), window_rect);
  if (same != frames_.end())
    frames_.erase(same);
  else
    frames_.push_back(window_rect);
  UpdateFrame(window_rect);
}

void EditorWidget::SetCursorShape(CursorShape resource) {
  // During a hover move the request is only noted, and the last one wins; at other times it takes
  // effect at once.
  if (collecting_cursor_)
    collected_cursor_ = resource;
  else
    ApplyCursor(resource);
}

std::optional<int> EditorWidget::ShowContextMenu(const std::vector<MenuItem>& items, int x, int y) {
  QMenu menu(this);
  for (const MenuItem& item : items) {
    // An item without text stands for a separator.
    if (item.text.empty()) {
      menu.addSeparator();
      continue;
    }
    menu.addAction(QString::fromStdString(item.text))->setData(item.command);
  }
  // Blocks until the menu closes; x and y are relative to this widget. A dismissed menu gives no
  // command.
  QAction* chosen = menu.exec(mapToGlobal(QPoint(x, y)));
  if (chosen == nullptr) return std::nullopt;
  return chosen->data().toInt();
}

void EditorWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect exposed = event->rect();
  const Rect& origin = editor_.view_origin();
  // The system's scroll-bar colour stands behind the page.
  PaintViewPicture(painter, exposed, origin, editor_.document(), palette().color(QPalette::Button));

  painter.setClipRect(exposed);
  // Drawn after the page so the outlines lie on top. They already include the view origin, hence
  // the zero offset.
  for (const Rect& frame : frames_) DrawSelectionFrame(painter, ViewPoint{0, 0}, frame);
}

void EditorWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Remembers that the press began here; a left release without it is ignored.
    left_down_ = true;
    editor_.LeftButtonDown(ToMouseEvent(*event, LeftButton::kHeld));
  } else if (event->button() == Qt::RightButton) {
    editor_.RightButtonDown(ToMouseEvent(*event, LeftButton::kUp));
  }
}

void EditorWidget::mouseMoveEvent(QMouseEvent* event) {
  const bool left = (event->buttons() & Qt::LeftButton) != 0;
  if (left) {
    editor_.MouseMove(ToMouseEvent(*event, LeftButton::kHeld));
    return;
  }
  collecting_cursor_ = true;
  // Starting from the arrow means a move for which the controller asks for no cursor ends with the
  // arrow. Applying the result once afterwards avoids showing intermediate shapes.
  collected_cursor_ = kCursorArrow;
  editor_.MouseMove(ToMouseEvent(*event, LeftButton::kUp));
  collecting_cursor_ = false;
  ApplyCursor(collected_cursor_);
}

void EditorWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !left_down_) return;
  left_down_ = false;
  // The grab brings the release here even outside the window; there the controller sees what it
  // would see without a grab: a move with the button up, which abandons the drag.
  if (rect().contains(event->position().toPoint()))
    editor_.LeftButtonUp(ToMouseEvent(*event, LeftButton::kUp));
  else
    editor_.MouseMove(ToMouseEvent(*event, LeftButton::kUp));
}

void EditorWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The controller learns the new size first, because rebuilding the frames reads its view origin.
  editor_.Resize(width(), height());
  RequestRepaint();
}

bool EditorWidget::event(QEvent* event) {
  // The widget may be put into a subwindow after construction, when the constructor's own call
  // found none.
  if (event->type() == QEvent::ParentChange) WatchSubWindow();
  return QWidget::event(event);
}

void EditorWidget::ResetFrames() {
  frames_.clear();
  TemplateDocument* document = editor_.document();
  const LayerEntry* selected = document != nullptr ? document->selected() : nullptr;
  // A locked layer gets no selection frame, even when it is selected.
  if (selected == nullptr || selected->layer()->locked()) return;
  const Rect& origin = editor_.view_origin();
  const Rect& r = selected->layer()->view_rect();
  // Shifts the layer's rectangle by the view origin: left 10 and right 110 with an origin at 5
  // become 15 and 115.
  frames_.push_back(
      Rect{r.left + origin.left, r.top + origin.top, r.right + origin.left, r.bottom + origin.top});
}

void EditorWidget::UpdateFrame(const Rect& window_rect) {
  // Uses the selection painter's own bounds, so the area to repaint is that of the drawn frame,
  // not just the bare rectangle.
  update(ToQRect(SelectionFrameBounds(ViewPoint{0, 0}, window_rect)));
}

void EditorWidget::ApplyCursor(CursorShape resource) {
  if (resource == cursor_) return;
  cursor_ = resource;
  setCursor(EditorCursorShape(resource));
}

void EditorWidget::WatchSubWindow() {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (sub == sub_window_) return;
  // Drops the previous subwindow's connection, or its activation would still activate this editor.
  if (sub_window_) disconnect(sub_window_, nullptr, this, nullptr);
  sub_window_ = sub;
  if (sub == nullptr) return;
  connect(sub, &QMdiSubWindow::windowStateChanged, this,
          [this](Qt::WindowStates before, Qt::WindowStates now) {
            // Reacts only to the change from inactive to active; maximising an already active
            // subwindow, for example, does not count.
            if (!(before & Qt::WindowActive) && (now & Qt::WindowActive)) editor_.Activate();
          });
}

}  // namespace lumo
