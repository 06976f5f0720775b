/*
 * Shows the findings in a modal dialog and asks whether to save in spite of a warning. The dialog
 * sorts its own copy of the findings and then adds one list row for each, so a row's number is
 * also the index into that copy. A click goes back through that index and hands the finding to the
 * caller's callback while the dialog stays open. The save question is a separate box that shares
 * only the text helpers.
 */
#include "check/ui/check_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "check/finding_place.h"
#include "check/save_warning.h"
#include "check/template_check.h"
#include "widgets/dialog_support.h"

namespace lumo {
namespace {

QString Summary(const std::vector<Finding>& findings) {
  const auto errors = std::count_if(findings.begin(), findings.end(), [](const Finding& f) {
    return f.level == FindingLevel::kError;
  });
  // Whatever is not an error counts as a warning, so the two numbers add up to the list's length:
  // 5 findings with 2 errors give 3 warnings.
  const auto warnings = int64_t(findings.size()) - errors;
  if (findings.empty())
    return LocalText(kCheckSection, "No problems found: the template prints as it was made.");
  return FromUtf8(
      CheckText("Errors: %1. Warnings: %2. Click a finding to select its photo frame or "
                "to outline its hole.",
                {std::to_string(errors), std::to_string(warnings)}));
}

}  // namespace

CheckDialog::CheckDialog(std::vector<Finding> findings, SelectFinding select, QWidget* parent)
    : QDialog(parent), findings_(std::move(findings)), select_(std::move(select)) {
  // Errors first; within a level the checker's order.
  std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
    // False both ways for two findings of the same level, which the sort needs to treat them as
    // equal and keep their order.
    return a.level == FindingLevel::kError && b.level != FindingLevel::kError;
  });
  setWindowTitle(LocalText(kCheckSection, kCheckTemplateTitle));

  auto* summary = new QLabel(Summary(findings_), this);
  summary->setWordWrap(true);

  list_ = new QListWidget(this);
  list_->setWordWrap(true);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setResizeMode(QListView::Adjust);
  list_->setSpacing(2);
  const QIcon error_icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
  const QIcon warning_icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  for (const Finding& f : findings_) {
    // Passing the list as parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(f.level == FindingLevel::kError ? error_icon : warning_icon,
                                     FromUtf8(f.text), list_);
    item->setToolTip(FromUtf8(std::string(FindingLevelName(f.level)) + " " +
                              std::string(FindingCodeName(f.code))));
  }
  list_->setVisible(!findings_.empty());
  // Sorting or removing rows on their own would make a click pick the wrong finding. A finding
  // with neither a frame nor a place to outline does nothing when clicked, nor does any when no
  // callback was given.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = list_->row(item);
    if (row < 0 || !select_) return;
    const Finding& finding = findings_[size_t(row)];
    if (finding.frame || OutlinesOnPage(finding)) select_(finding);
  });

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close =
      buttons->addButton(LocalText(kCheckSection, "Close"), QDialogButtonBox::RejectRole);
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary);
  layout->addWidget(list_, 1);
  layout->addWidget(buttons);
  // Room for the findings, up to a screenful of a dialog.
  const int rows = std::min(int(findings_.size()), 8);
  // The height grows by 20 units a finding and stops at eight: three give 110, eight or more give
  // 210. The size hint is the lower bound, so a long summary still fits.
  resize(DialogUnits(this, 300, findings_.empty() ? 50 : 50 + 20 * rows).expandedTo(sizeHint()));
}

void RunCheckDialog(const std::vector<Finding>& findings, const SelectFinding& select,
                    QWidget* parent) {
  CheckDialog dialog(findings, select, parent);
  // Blocks until the dialog is closed; its result is not used, as closing is the only way out.
  dialog.exec();
}

bool AskSaveAnywayBox(QWidget* parent, const std::string& text, const std::string& caption,
                      const std::string& save_anyway, const std::string& cancel) {
  QMessageBox box(QMessageBox::Warning, FromUtf8(caption), FromUtf8(text), QMessageBox::NoButton,
                  parent);
  QPushButton* save = box.addButton(FromUtf8(save_anyway), QMessageBox::AcceptRole);
  QPushButton* back = box.addButton(FromUtf8(cancel), QMessageBox::RejectRole);
  // Going back is both the default and the escape button, so Enter, Esc or closing the box does
  // not save; that takes choosing the other button.
  box.setDefaultButton(back);
  box.setEscapeButton(back);
  box.exec();
  return box.clickedButton() == save;
}

}  // namespace lumo
