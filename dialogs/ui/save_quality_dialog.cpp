/*
 * Keeps an edit box and a quality value in step. Each text change is offered to the value, which
 * may answer with a replacement text for the box. AskSaveQuality sets the starting value, runs the
 * dialog modally and hands the value back only after OK.
 */
#include "dialogs/ui/save_quality_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "widgets/dialog_support.h"

namespace lumo {

namespace q = quality_dialog;

SaveQualityDialog::SaveQualityDialog(QWidget* parent) : QDialog(parent) {
  SetControlNumber(this, 217);
  setWindowTitle(LocalText(kQualitySection, kQualityCaption));

  auto* prompt = new QLabel(LocalText(kQualitySection, kQualityPrompt), this);
  SetControlNumber(prompt, q::kPrompt);
  prompt->setWordWrap(true);
  prompt->setAlignment(Qt::AlignCenter);
  prompt->setMinimumSize(DialogUnits(this, 194, 35));

  number_ = new QLineEdit(this);
  SetControlNumber(number_, q::kNumber);
  // Digits only, as the box accepts; a sign cannot be typed.
  number_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number_));
  number_->setAlignment(Qt::AlignCenter);
  number_->setMaximumWidth(DialogUnits(this, 60, 0).width());

  const OkCancelButtons buttons = MakeOkCancel(this, LocalText(kQualitySection, kQualityOk),
                                               LocalText(kQualitySection, kQualityCancel));
  buttons.box->setCenterButtons(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(number_, 0, Qt::AlignHCenter);
  layout->addWidget(buttons.box);

  connect(number_, &QLineEdit::textChanged, this, [this](const QString& t) { TextChanged(t); });

  // The change handler is already connected, so the text set here passes through TextChanged as
  // well.
  SetQuality(quality_.value());
  number_->setFocus();
  resize(DialogUnits(this, 208, 108).expandedTo(sizeHint()));
  CentreOnWorkArea(this);
}

// The number goes into the value first and the text is read back from it, so the box shows what
// the value holds and not the raw argument. With everything selected, the first digit typed
// replaces the old number.
void SaveQualityDialog::SetQuality(uint32_t quality) {
  quality_.Set(quality);
  number_->setText(FromUtf8(quality_.Text()));
  number_->selectAll();
}

void SaveQualityDialog::TextChanged(const QString& text) {
  // Setting the clamped text comes back here once more and is then taken as it is.
  if (std::optional<std::string> shown = quality_.TakeText(text.toStdString()))
    number_->setText(FromUtf8(*shown));
}

std::optional<uint8_t> AskSaveQuality(uint8_t quality, QWidget* parent) {
  SaveQualityDialog dialog(parent);
  dialog.SetQuality(quality);
  // The dialog's value follows the typing even when the user then cancels, so the result code has
  // to decide whether it counts.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.quality();
}

}  // namespace lumo
