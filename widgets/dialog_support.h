#pragma once
// Small pieces every dialog built in code shares: localised texts, control numbers as object
// names, sizes in dialog units and centring on the work area.

#include <QSize>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <string>

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace lumo {

// LookupText as a QString.
QString LocalText(const char* section, const char* english);
QString FromUtf8(const std::string& text);

// The control's number becomes its object name, so tests and style sheets find it by number.
void SetControlNumber(QWidget* control, int number);
template <typename T>
T* FindControl(const QWidget* dialog, int number) {
  return dialog->findChild<T*>(QString::number(number));
}

// Dialog units of the widget's font in pixels: a quarter of the average character width across,
// an eighth of the character height down.
QSize DialogUnits(const QWidget* widget, int width, int height);

// OK (control 1, the default button) and Cancel (control 2), which end the dialog.
struct OkCancelButtons {
  QDialogButtonBox* box = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};
OkCancelButtons MakeOkCancel(QDialog* dialog, const QString& ok_text, const QString& cancel_text);

// Tab order along the widgets as listed.
void SetTabChain(std::initializer_list<QWidget*> widgets);

// Centres a top-level widget on the work area of the screen it is on (or the primary one).
void CentreOnWorkArea(QWidget* window);

}  // namespace lumo
