#pragma once
// An outline over part of an editor's view (a hole the checker found), drawn above the page
// picture without touching it. It stays until the next mouse press outside the Check Template
// dialog, or until another outline replaces it; the window holding the view is moved so that the
// outline shows in the document area, and the dialog so that it does not cover it.

#include <QWidget>

#include "platform/raster_record.h"

namespace lumo {

class PageOutline : public QWidget {
 public:
  // `window_rect` in the view's coordinates.
  PageOutline(QWidget* view, const Rect& window_rect);

  QRect outlined() const { return outlined_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect outlined_;
};

// Replaces any outline on `view` with one of `window_rect` and brings it into sight.
void ShowPageOutline(QWidget* view, const Rect& window_rect);
void ClearPageOutline(QWidget* view);
// The outline now on `view`, or null.
PageOutline* CurrentPageOutline(const QWidget* view);

}  // namespace lumo
