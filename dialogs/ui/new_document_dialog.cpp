/*
 * Shows the New dialog as a thin window over a model that makes the decisions. Each list entry
 * carries a number as item data, and that number, not the row, is what the model receives when the
 * user picks an entry. Choosing a printer also refills the paper list from the model. On OK the
 * model turns the name and the choices it has gathered into the result that the caller reads.
 */
#include "dialogs/ui/new_document_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <map>

#include "settings/localisation.h"
#include "widgets/dialog_support.h"

namespace lumo {
namespace {

namespace d = new_dialog;

// Replaces the whole list and selects its first row; an empty list gets index -1, which is Qt's
// value for no selection.
void Fill(QComboBox* box, const std::vector<ListItem>& items) {
  box->clear();
  for (const ListItem& item : items) box->addItem(FromUtf8(item.text), item.data);
  box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

// Wide enough that the title bar shows the whole caption: window managers draw it in a bold font
// of about this size, beside an icon and three buttons.
int TitleWidth(const QWidget* dialog) {
  // A caption 200 pixels wide in bold asks for a dialog of 340. The window title must be set
  // before this is called.
  QFont bold = dialog->font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 140;
}

}  // namespace

NewDocumentDialogWindow::NewDocumentDialogWindow(int number, QWidget* parent)
    : QDialog(parent), model_(number) {
  SetControlNumber(this, 102);
  setWindowTitle(FromUtf8(NewDocumentDialog::Caption()));
  // Texts by control number, so each control below can fetch its own. A number without a text
  // would give an empty string.
  std::map<int, QString> texts;
  for (const ControlText& t : NewDocumentDialog::ControlTexts())
    texts[t.control] = FromUtf8(t.text);

  name_ = new QLineEdit(FromUtf8(model_.default_name()), this);
  name_->setMaxLength(int(kTextBufferSize) - 1);
  printers_ = new QComboBox(this);
  papers_ = new QComboBox(this);
  SetControlNumber(name_, d::kNameBox);
  SetControlNumber(printers_, d::kPrinterList);
  SetControlNumber(papers_, d::kPaperList);
  Fill(printers_, NewDocumentDialog::PrinterItems());
  FillPapers();

  auto* form = new QFormLayout;
  // The dialog's height spread over its rows rather than left empty below them.
  form->setVerticalSpacing(DialogUnits(this, 0, 9).height());
  auto label = [&](int control, QWidget* buddy) {
    auto* l = new QLabel(texts[control], this);
    SetControlNumber(l, control);
    l->setBuddy(buddy);
    form->addRow(l, buddy);
  };
  label(d::kNameLabel, name_);
  label(d::kPrinterLabel, printers_);
  label(d::kPaperLabel, papers_);

  auto* portrait = new QRadioButton(texts[d::kPortrait], this);
  auto* landscape = new QRadioButton(texts[d::kLandscape], this);
  SetControlNumber(portrait, d::kPortrait);
  SetControlNumber(landscape, d::kLandscape);
  // Checking the button from code does not emit clicked, so the model is not told. Its own
  // starting orientation has to agree with this one.
  portrait->setChecked(true);
  auto* orientation = new QButtonGroup(this);
  orientation->addButton(portrait);
  orientation->addButton(landscape);
  auto* radios = new QHBoxLayout;
  radios->addWidget(portrait);
  radios->addWidget(landscape);
  radios->addStretch();
  form->addRow(QString(), radios);

  const OkCancelButtons buttons = MakeOkCancel(this, texts[d::kOk], texts[d::kCancel]);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch();
  layout->addWidget(buttons.box);

  // The activated signal comes from the user's choices and not from changes made in code, so
  // filling the lists does not call back into the model.
  connect(printers_, &QComboBox::activated, this, [this](int index) { PrinterChosen(index); });
  connect(papers_, &QComboBox::activated, this,
          [this](int index) { model_.PaperChosen(papers_->itemData(index).toInt()); });
  connect(portrait, &QRadioButton::clicked, this, [this] { model_.PortraitClicked(); });
  connect(landscape, &QRadioButton::clicked, this, [this] { model_.LandscapeClicked(); });

  SetTabChain({name_, printers_, papers_, portrait, landscape, buttons.ok, buttons.cancel});
  name_->setFocus();
  // With the default name selected, typing replaces it at once.
  name_->selectAll();

  // Each step keeps the larger width and the larger height. From 300 by 250, a size hint of 280 by
  // 270 and a title width of 340 the result is 340 by 270.
  resize(DialogUnits(this, 181, 145).expandedTo(sizeHint()).expandedTo(QSize(TitleWidth(this), 0)));
  CentreOnWorkArea(this);
}

void NewDocumentDialogWindow::PrinterChosen(int index) {
  // The model must know the printer before the papers are filled, because the list is read back
  // from it. Refilling puts the paper list on its first row again.
  model_.PrinterChosen(printers_->itemData(index).toInt());
  FillPapers();
}

void NewDocumentDialogWindow::FillPapers() {
  Fill(papers_, model_.paper_items());
}

void NewDocumentDialogWindow::accept() {
  // The choice is stored before the base class closes the dialog, so it is ready when exec()
  // returns.
  choice_ = model_.Accept(name_->text().toStdString());
  QDialog::accept();
}

std::optional<NewDocumentChoice> RunNewDocumentDialog(int number, QWidget* parent) {
  NewDocumentDialogWindow dialog(number, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The choice is copied into the returned optional before the dialog that owns it is destroyed.
  return dialog.choice();
}

}  // namespace lumo
