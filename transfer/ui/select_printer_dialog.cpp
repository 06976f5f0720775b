/*
 * Shows the printer names in a combo box and hands back the one picked: the constructor fills the
 * list and keeps chosen_ in step with it, and RunSelectPrinter runs the dialog modally and turns
 * the way it closed into an optional.
 */
#include "transfer/ui/select_printer_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "settings/localisation.h"
#include "widgets/dialog_support.h"

namespace lumo {

namespace s = select_printer;

SelectPrinterDialog::SelectPrinterDialog(const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent), list_(new QComboBox(this)) {
  SetControlNumber(this, s::kDialog);
  setWindowTitle(LocalText(s::kSection, s::kCaption));
  SetControlNumber(list_, s::kList);
  for (const std::string& name : names) list_->addItem(FromUtf8(name));
  // The activated signal reports only picks made by the user, so the entry shown at the start has
  // to be stored by hand. front() needs a non-empty vector.
  if (!names.empty()) chosen_ = CutToTextBuffer(names.front());
  // A blank list would not say why there is nothing to choose.
  list_->setPlaceholderText(LocalText(s::kSection, s::kNoPrinters));
  connect(list_, &QComboBox::activated, this,
          [this](int index) { chosen_ = CutToTextBuffer(list_->itemText(index).toStdString()); });

  const OkCancelButtons buttons =
      MakeOkCancel(this, LocalText(s::kSection, s::kOk), LocalText(s::kSection, s::kCancel));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addStretch();
  layout->addWidget(buttons.box);
  // expandedTo lets longer translated texts widen the dialog beyond 188 x 95 units.
  resize(DialogUnits(this, 188, 95).expandedTo(sizeHint()));
  CentreOnWorkArea(this);
}

std::optional<std::string> RunSelectPrinter(const std::vector<std::string>& names,
                                            QWidget* parent) {
  SelectPrinterDialog dialog(names, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.chosen();
}

}  // namespace lumo
