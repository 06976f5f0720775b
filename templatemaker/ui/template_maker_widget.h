#pragma once
// The Template Maker's document window: paints the view picture 1:1 at the view origin over the
// window background and keeps the view centred as it is resized. It has no mouse editing. It is
// also the photo browser's owner and notify window: the browser's closed message (8001) arrives
// here as an event of that type.

#include <QWidget>
#include <functional>

#include "templatemaker/template_maker.h"

namespace lumo {

class TemplateMakerWidget : public QWidget {
 public:
  TemplateMakerWidget(TemplateMaker& maker, QWidget* parent = nullptr);

  TemplateMaker& maker() const { return maker_; }
  // Told when the browser reports its closing.
  std::function<void()> on_browser_closed;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  TemplateMaker& maker_;
};

}  // namespace lumo
