/*
 * Builds a modal dialog from texts looked up in the "Help" section and from the version and
 * release date compiled in as macros. The constructor lays out the picture, three lines of text
 * and the OK button; RunAboutBox shows the box and returns once it is closed.
 */
#include "app/ui/about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "app/ui/icons.h"
#include "settings/localisation.h"

namespace lumo::ui {
namespace {

// The English text is itself the lookup key, so rewording a literal passed here also changes what
// is looked up.
QString Local(const char* english) {
  return QString::fromStdString(LookupText("Help", english));
}

}  // namespace

QString AboutVersionText() {
  return Local("Verion : ") + QStringLiteral(LUMO_VERSION);
}

QString AboutReleaseDateText() {
  return Local("Release Date : ") + QStringLiteral(LUMO_RELEASE_DATE);
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("172"));
  setWindowTitle(Local("About Nalo Maruvel Deluxe"));
  auto* picture = new QLabel(this);
  picture->setPixmap(ProgramIcon().pixmap(48, 48));
  picture->setAlignment(Qt::AlignTop);
  auto* version = new QLabel(AboutVersionText(), this);
  version->setObjectName(QStringLiteral("version"));
  auto* date = new QLabel(AboutReleaseDateText(), this);
  date->setObjectName(QStringLiteral("date"));
  auto* name = new QLabel(Local("Lumo Converter, the template tool for Vexa photo printers"), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setText(Local("OK"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(16);
  // The picture spans rows 0 to 2, beside name, version and date; the button takes both columns of
  // row 3.
  grid->addWidget(picture, 0, 0, 3, 1);
  grid->addWidget(name, 0, 1);
  grid->addWidget(version, 1, 1);
  grid->addWidget(date, 2, 1);
  grid->addWidget(buttons, 3, 0, 1, 2);
  // The layout holds the box at its size hint, so a longer translation widens it and the user
  // cannot resize it.
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

void RunAboutBox(QWidget* parent) {
  AboutBox box(parent);
  box.exec();
}

}  // namespace lumo::ui
