#pragma once
// The About box (dialog 172): version and release date of the program.

#include <QDialog>

namespace lumo::ui {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);
};

// The texts as the box shows them, version and date appended after localisation.
QString AboutVersionText();
QString AboutReleaseDateText();

void RunAboutBox(QWidget* parent);

}  // namespace lumo::ui
