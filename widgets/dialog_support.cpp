/*
 * Helpers a dialog calls while it builds itself, from text conversion to buttons, tab order and
 * placement. They keep no state and work on what the caller passes in. CentreOnWorkArea uses the
 * window's current frame, so it has to come after the final resize.
 */
#include "widgets/dialog_support.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "settings/localisation.h"

namespace lumo {

QString LocalText(const char* section, const char* english) {
  return FromUtf8(LookupText(section, english));
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void SetControlNumber(QWidget* control, int number) {
  control->setObjectName(QString::number(number));
}

QSize DialogUnits(const QWidget* widget, int width, int height) {
  const QFontMetrics metrics(widget->font());
  const int base_x = metrics.averageCharWidth();
  const int base_y = metrics.height();
  // Multiplying before the integer division keeps the precision: at width 7 and height 16, 188 x
  // 95 units give 1316 / 4 = 329 by 1520 / 8 = 190 pixels.
  return QSize(width * base_x / 4, height * base_y / 8);
}

OkCancelButtons MakeOkCancel(QDialog* dialog, const QString& ok_text, const QString& cancel_text) {
  OkCancelButtons out;
  out.box = new QDialogButtonBox(dialog);
  // The role, not the text, decides whether a click raises accepted or rejected.
  out.ok = out.box->addButton(ok_text, QDialogButtonBox::AcceptRole);
  out.cancel = out.box->addButton(cancel_text, QDialogButtonBox::RejectRole);
  SetControlNumber(out.ok, 1);
  SetControlNumber(out.cancel, 2);
  out.ok->setDefault(true);
  QObject::connect(out.box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(out.box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return out;
}

void SetTabChain(std::initializer_list<QWidget*> widgets) {
  QWidget* previous = nullptr;
  for (QWidget* w : widgets) {
    if (previous != nullptr) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

void CentreOnWorkArea(QWidget* window) {
  QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  // move() places a window by its outer frame, hence frameGeometry above.
  window->move(frame.topLeft());
}

}  // namespace lumo
