/*
 * Lets the user choose between two radio buttons, one of which opens a folder field, and stores
 * the choice on OK. The constructor fills the controls from the settings, and accept passes them
 * to ApplyTemporaryPath and closes unless that reports a missing directory. The settings pointer
 * is kept from construction until accept, so a store that is given must outlive the dialog.
 */
#include "dialogs/ui/temporary_path_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/temporary_path.h"
#include "widgets/dialog_support.h"

namespace lumo {

namespace t = temporary_dialog;

TemporaryPathDialog::TemporaryPathDialog(SettingsStore* settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  // The sink takes the text first and the caption second, while QMessageBox takes the caption
  // first, so the two are exchanged here.
  message_ = [this](const QString& text, const QString& caption) {
    QMessageBox::critical(this, caption, text, QMessageBox::Ok);
  };
  SetControlNumber(this, 162);
  setWindowTitle(LocalText(kTemporarySection, kTemporaryCaption));

  system_ = new QRadioButton(LocalText(kTemporarySection, kTemporarySystemText), this);
  user_ = new QRadioButton(LocalText(kTemporarySection, kTemporaryUserText), this);
  SetControlNumber(system_, t::kSystem);
  SetControlNumber(user_, t::kUser);
  auto* choice = new QButtonGroup(this);
  choice->addButton(system_);
  choice->addButton(user_);

  // The folder field: an edit box with its browse button inside one frame.
  auto* field = new QFrame(this);
  field->setFrameShape(QFrame::StyledPanel);
  SetControlNumber(field, t::kFolder);
  folder_ = new QLineEdit(field);
  folder_->setFrame(false);
  // The frame already carries the control number, so the box and the button inside it get names
  // derived from that number.
  folder_->setObjectName(QStringLiteral("%1.edit").arg(t::kFolder));
  browse_ = new QPushButton(LocalText(kTemporarySection, kTemporaryBrowser), field);
  browse_->setObjectName(QStringLiteral("%1.browse").arg(t::kFolder));
  auto* field_layout = new QHBoxLayout(field);
  field_layout->setContentsMargins(2, 2, 2, 2);
  field_layout->addWidget(folder_, 1);
  field_layout->addWidget(browse_);

  const OkCancelButtons buttons = MakeOkCancel(this, LocalText(kTemporarySection, kTemporaryOk),
                                               LocalText(kTemporarySection, kTemporaryCancel));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(system_);
  layout->addWidget(user_);
  layout->addWidget(field);
  layout->addStretch();
  layout->addWidget(buttons.box);

  const TemporaryPathStart start = ReadTemporaryPath(settings_);
  if (start.choice == TemporaryChoice::kUser) user_->setChecked(true);
  if (start.choice == TemporaryChoice::kSystem) system_->setChecked(true);
  folder_->setText(FromUtf8(start.folder));
  // Checking a radio button from code does not emit clicked, so the handlers below do not cover
  // the starting state and it is set directly.
  EnableFolder(start.folder_enabled);

  connect(system_, &QRadioButton::clicked, this, [this] { EnableFolder(false); });
  connect(user_, &QRadioButton::clicked, this, [this] {
    EnableFolder(true);
    folder_->setFocus();
  });
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), folder_->text());
    // An empty result means that the folder chooser was cancelled; the text in the box then stays.
    if (!chosen.isEmpty()) folder_->setText(chosen);
  });

  SetTabChain({system_, user_, folder_, browse_, buttons.ok, buttons.cancel});
  (user_->isChecked() ? static_cast<QWidget*>(user_) : system_)->setFocus();

  resize(DialogUnits(this, 211, 92).expandedTo(sizeHint()));
  CentreOnWorkArea(this);
}

void TemporaryPathDialog::EnableFolder(bool on) {
  folder_->setEnabled(on);
  browse_->setEnabled(on);
}

// Stores the choice before closing. On kNoDirectory the message is shown, the focus goes to the
// folder box and the dialog stays open for another try; any other result closes it as accepted.
// The folder text is passed along whichever button is checked.
void TemporaryPathDialog::accept() {
  const TemporaryPathResult result =
      ApplyTemporaryPath(settings_, user_->isChecked(), folder_->text().toStdString());
  if (result == TemporaryPathResult::kNoDirectory) {
    message_(QString::fromLatin1(kNoDirectoryMessage), QString::fromLatin1(kNoDirectoryCaption));
    folder_->setFocus();
    return;
  }
  QDialog::accept();
}

bool RunTemporaryPathDialog(SettingsStore* settings, QWidget* parent) {
  TemporaryPathDialog dialog(settings, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace lumo
