#pragma once
// A push button drawn from four pictures (normal, hover, pressed, disabled). Its text is shown
// as a tool tip; a click emits clicked() and carries the button's number as its object name.
// The pictures may come from a source that draws each the first time it is shown, so a window
// of many buttons does not draw hover and pressed faces nobody has seen yet.

#include <QAbstractButton>
#include <QPixmap>
#include <array>
#include <functional>

namespace lumo {

class IconButton : public QAbstractButton {
 public:
  enum Look { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

  using FaceSource = std::function<QPixmap(Look)>;

  IconButton(int number, std::array<QPixmap, 4> icons, const QString& text,
             QWidget* parent = nullptr);
  IconButton(int number, FaceSource faces, const QString& text, QWidget* parent = nullptr);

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
  const QPixmap& Face(Look look) const;

  FaceSource source_;
  mutable std::array<QPixmap, 4> icons_;
  mutable std::array<bool, 4> drawn_{};
  Look look_ = kNormal;
  bool tracking_ = false;
};

}  // namespace lumo
