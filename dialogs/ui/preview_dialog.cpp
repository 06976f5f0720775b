/*
 * Shows a document's view picture in a fixed-size dialog and lets two radio buttons switch the
 * sample set. The constructor hands the document and the sample folder to the session, computes
 * the layout from the view size and places the controls at that layout's fixed positions. A click
 * on a radio button tells the session which set to show and asks for a repaint; paintEvent then
 * fetches the picture from the session's document again. RunPreview blocks in the modal loop, and
 * the document must stay alive for that long.
 */
#include "dialogs/ui/preview_dialog.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>

#include "editor/editor_window.h"
#include "platform/library.h"
#include "widgets/dialog_support.h"
#include "widgets/icon_button.h"

namespace lumo {
namespace {

namespace p = preview_dialog;

// A new QPixmap starts with undefined content; without the transparent fill, the area around the
// drawn shape would show it.
QPixmap Canvas(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// The OK button's four looks: a round green button with a tick; brighter when hovered, darker
// and pushed in when pressed, grey when disabled.
std::array<QPixmap, 4> OkIcons() {
  struct Look {
    QColor top, bottom;
    int shift;
  };
  const Look looks[4] = {{QColor(120, 200, 110), QColor(40, 130, 50), 0},
                         {QColor(150, 225, 140), QColor(55, 160, 65), 0},
                         {QColor(40, 120, 45), QColor(90, 170, 90), 1},
                         {QColor(205, 205, 205), QColor(150, 150, 150), 0}};
  std::array<QPixmap, 4> out;
  for (int i = 0; i < 4; ++i) {
    QPixmap pixmap = Canvas(32);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 32);
    fill.setColorAt(0, looks[i].top);
    fill.setColorAt(1, looks[i].bottom);
    painter.setPen(QPen(QColor(30, 60, 30, i == 3 ? 90 : 200), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    // The shift comes after the disc is drawn, so only the tick moves: when pressed, its start
    // goes from (9, 16.5) to (10, 17.5).
    painter.translate(looks[i].shift, looks[i].shift);
    QPainterPath tick;
    tick.moveTo(9, 16.5);
    tick.lineTo(14, 21.5);
    tick.lineTo(23, 10.5);
    painter.setPen(QPen(i == 3 ? QColor(235, 235, 235) : Qt::white, 3.2, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    out[i] = pixmap;
  }
  return out;
}

// A small photo standing on its long or short side, with sky, sun and hill.
QPixmap OrientationIcon(bool portrait) {
  QPixmap pixmap = Canvas(32);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-unit offsets put the one-pixel outline on whole pixels.
  const QRectF photo = portrait ? QRectF(8.5, 3.5, 15, 24) : QRectF(3.5, 8.5, 25, 15);
  QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
  sky.setColorAt(0, QColor(90, 150, 230));
  sky.setColorAt(1, QColor(190, 220, 250));
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  painter.setBrush(sky);
  painter.drawRect(photo);
  // The sun and hill need the clip: the hill's centre lies 4 below the photo and its radius is 0.7
  // of the photo's width, so it reaches past the edges. The half-pixel inset keeps both off the
  // outline.
  painter.setClipRect(photo.adjusted(0.5, 0.5, -0.5, -0.5));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 210, 80));
  painter.drawEllipse(QPointF(photo.right() - 5, photo.top() + 5), 2.5, 2.5);
  painter.setBrush(QColor(70, 150, 70));
  painter.drawEllipse(QPointF(photo.center().x() - 3, photo.bottom() + 4), photo.width() * 0.7, 9);
  return pixmap;
}

QRadioButton* SetRadio(QWidget* parent, int number, const char* english, ViewPoint at) {
  // Only the indicator shows; the picture beside it says which set it is.
  auto* radio = new QRadioButton(parent);
  SetControlNumber(radio, number);
  radio->setToolTip(LocalText(kPreviewSection, english));
  radio->setAccessibleName(radio->toolTip());
  // No layout manages this button, so it has to take its natural size itself.
  radio->adjustSize();
  radio->move(at.x, at.y);
  return radio;
}

// Shows the icon as the background brush of a plain widget. The widget is fixed to the icon's size
// because a pixmap brush would repeat in a larger one, and the palette brush is painted only with
// auto-fill on.
void SetIcon(QWidget* parent, int number, const QPixmap& icon, ViewPoint at) {
  auto* label = new QWidget(parent);
  SetControlNumber(label, number);
  label->setFixedSize(icon.size());
  label->move(at.x, at.y);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setBrush(QPalette::Window, icon);
  label->setPalette(palette);
}

}  // namespace

PreviewDialog::PreviewDialog(TemplateDocument& document, int32_t view_width, int32_t view_height,
                             const std::string& sample_folder, QWidget* parent)
    : QDialog(parent),
      session_(document, sample_folder),
      layout_(PreviewLayoutFor(view_width, view_height)) {
  SetControlNumber(this, 171);
  setWindowTitle(LocalText(kPreviewSection, kPreviewCaption));
  setFixedSize(layout_.client_width, layout_.client_height);

  QRadioButton* landscape = SetRadio(this, p::kLandscape, "Landscape", layout_.landscape_radio);
  SetIcon(this, p::kLandscapeIcon, OrientationIcon(false), layout_.landscape_icon);
  QRadioButton* portrait = SetRadio(this, p::kPortrait, "Portrait", layout_.portrait_radio);
  SetIcon(this, p::kPortraitIcon, OrientationIcon(true), layout_.portrait_icon);
  // Checking from code does not emit clicked, so this marks the button without calling the
  // session.
  landscape->setChecked(true);

  const Rect& r = layout_.ok;
  auto* ok = new IconButton(p::kOk, OkIcons(), LocalText(kPreviewSection, kPreviewOk), this);
  ok->setGeometry(r.left, r.top, r.Width(), r.Height());

  // One handler serves both buttons. They exclude each other as radio buttons of one parent, so
  // portrait being unchecked means landscape.
  auto show_set = [this, portrait] {
    session_.ShowSet(portrait->isChecked());
    update();
  };
  connect(landscape, &QRadioButton::clicked, this, show_set);
  connect(portrait, &QRadioButton::clicked, this, show_set);
  connect(ok, &IconButton::clicked, this, &QDialog::accept);

  SetTabChain({landscape, portrait, ok});
  ok->setFocus();
  CentreOnWorkArea(this);
}

void PreviewDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  const RasterImage* view = session_.document().GetViewPicture();
  if (view == nullptr || view->bits != 24 || !view->HasPixels()) return;
  // The image wraps the view's pixels without copying them, so it may be used only while the view
  // exists. The stride is passed because QImage would otherwise assume rows aligned to 32 bits.
  // The test above admits only 24-bit pictures, as this format reads three bytes per pixel.
  const QImage image(view->pixels, view->width, view->height, view->stride, QImage::Format_BGR888);
  QPainter painter(this);
  painter.drawImage(QPoint(layout_.view.x, layout_.view.y), image);
}

void PreviewDialog::keyPressEvent(QKeyEvent* event) {
  // No push button is the default: Enter is the OK key itself.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  // Other keys keep their QDialog meaning, so Escape still rejects.
  QDialog::keyPressEvent(event);
}

// Builds the name of one portrait sample for a 100 by 100 rectangle and asks for the folder that
// holds it; no other sample is looked for here.
std::string SampleFolder() {
  return SampleFolderHolding(SampleFileName(kPortrait, 1, Rect{0, 0, 100, 100}));
}

void RunPreview(EditorWindow& editor, QWidget* parent) {
  TemplateDocument* document = editor.document();
  if (document == nullptr) return;
  const Rect& view = editor.view_origin();
  PreviewDialog dialog(*document, view.Width(), view.Height(), SampleFolder(), parent);
  // The result is dropped, so accepting and rejecting end the preview alike. The dialog and its
  // session are destroyed as the function returns.
  dialog.exec();
}

}  // namespace lumo
