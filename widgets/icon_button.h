#pragma once
// A push button drawn from four pictures (normal, hover, pressed, disabled). Its text is shown
// as a tool tip; a click emits clicked() and carries the button's number as its object name.

#include <QAbstractButton>
#include <QPixmap>
#include <array>

namespace lumo {

class IconButton : public QAbstractButton {
 public:
  enum Look { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

  IconButton(int number, std::array<QPixmap, 4> icons, const QString& text,
             QWidget* parent = nullptr);

  Look look() const { return look_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Show(Look look);

  std::array<QPixmap, 4> icons_;
  Look look_ = kNormal;
  bool tracking_ = false;
};

}  // namespace lumo
