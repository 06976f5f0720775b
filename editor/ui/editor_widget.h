#pragma once
// The editor's document window: paints the view picture at the view origin over the scroll-bar
// colour, shows the selection frame and the drag outlines by inversion, and turns mouse events
// into calls on the EditorWindow controller. The frame makes it the widget of a QMdiSubWindow;
// its EditorHost passes the window-level requests (repaint, outline, cursor, context menu) here.
//
// Keys (arrows, Delete) arrive at the controller as commands from the frame's accelerators. When
// its sub-window becomes the active one the widget calls EditorWindow::Activate itself.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "editor/editor_host.h"
#include "editor/editor_window.h"

class QMdiSubWindow;

namespace lumo {

class EditorWidget : public QWidget {
 public:
  EditorWidget(EditorWindow& editor, QWidget* parent = nullptr);

  EditorWindow& editor() const { return editor_; }

  // The page picture and the selection frame anew; the drag outlines on screen are gone.
  void RequestRepaint();
  // Inverts the outline of `window_rect` with its grips: drawing it twice restores the window.
  void DrawXorOutline(const Rect& window_rect);
  void SetCursorShape(CursorShape resource);
  // Modal menu at a window position; the chosen item's command, nothing when dismissed.
  std::optional<int> ShowContextMenu(const std::vector<MenuItem>& items, int x, int y);

  // The frames inverted on screen now, in window coordinates, for tests.
  const std::vector<Rect>& inverted_frames() const { return frames_; }
  CursorShape cursor_resource() const { return cursor_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The selection frame as the controller counts it: there while a layer is selected and unlocked.
  void ResetFrames();
  void UpdateFrame(const Rect& window_rect);
  void ApplyCursor(CursorShape resource);
  void WatchSubWindow();

  EditorWindow& editor_;
  // Every frame inverted an odd number of times: the painted selection frame, then what the
  // controller drew since. Painting redraws them all over the page picture.
  std::vector<Rect> frames_;
  CursorShape cursor_ = kCursorArrow;
  // While a hover move is handled the cursor falls back to the arrow unless the controller sets
  // one, as the platform resets it on each move.
  bool collecting_cursor_ = false;
  CursorShape collected_cursor_ = kCursorArrow;
  // A left press reached the controller and its release has not.
  bool left_down_ = false;
  QPointer<QMdiSubWindow> sub_window_;
};

}  // namespace lumo
