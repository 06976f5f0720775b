/*
 * Shows the outcome of a conversion run: the counts, a note if it was cancelled, and a scrolling
 * list of failures if there are any. The constructor does all the work: it builds the report text
 * for the clipboard first, then the widgets from the same summary, and last picks a size that fits
 * the longest failure line.
 */
#include "convert/ui/convert_result_dialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "convert/convert_report.h"
#include "convert/format_converter.h"
#include "widgets/dialog_support.h"

namespace lumo {
namespace {

QString Text(const char* english) {
  return LocalText(kConvertSection, english);
}

}  // namespace

ConvertResultDialog::ConvertResultDialog(const ConvertSummary& summary, QWidget* parent)
    : QDialog(parent), report_(FromUtf8(ConvertReportText(summary))) {
  setObjectName(QStringLiteral("ConvertResult"));
  setWindowTitle(Text(kConvertCaption));
  auto* layout = new QVBoxLayout(this);

  QString head = FromUtf8(ConvertSummaryLine(summary));
  if (summary.cancelled) head += QLatin1Char('\n') + Text(kConvertCancelledText);
  summary_ = new QLabel(head, this);
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  layout->addWidget(summary_);

  const std::vector<std::string> failed = ConvertFailureLines(summary);
  if (!failed.empty()) {
    layout->addWidget(new QLabel(Text(kConvertFailedFilesText), this));
    // Created only when something failed; the sizing below takes a null pointer to mean that there
    // is no list.
    failures_ = new QPlainTextEdit(this);
    failures_->setObjectName(QStringLiteral("failures"));
    failures_->setReadOnly(true);
    // Without wrapping each failure stays on one line, which is what the width measured below
    // relies on.
    failures_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const std::string& line : failed) lines << FromUtf8(line);
    failures_->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(failures_, 1);
  }

  auto* buttons = new QDialogButtonBox(this);
  // A button with ActionRole does not accept the dialog, so copying leaves it open.
  copy_ = buttons->addButton(Text(kConvertCopyText), QDialogButtonBox::ActionRole);
  copy_->setObjectName(QStringLiteral("copy"));
  // A focused auto-default button would take the Enter key from OK.
  copy_->setAutoDefault(false);
  QPushButton* ok = buttons->addButton(Text(kConvertCloseText), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  connect(copy_, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(report_); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);

  // Wide enough for the longest reason where the screen allows; the list scrolls for more.
  QSize size = DialogUnits(this, 180, 0);
  if (failures_ != nullptr) {
    int longest = 0;
    for (const std::string& line : failed)
      longest = std::max(longest, failures_->fontMetrics().horizontalAdvance(FromUtf8(line)));
    const QScreen* shown = parent != nullptr ? parent->screen() : screen();
    // At most four fifths of the usable width: 1920 pixels allow 1536. Without a screen the limit
    // is 1000.
    const int widest = shown != nullptr ? shown->availableGeometry().width() * 4 / 5 : 1000;
    // The extra 40 units leave room around the text. The minimum of 240 units is applied after the
    // screen limit, so it wins over it.
    size = QSize(std::min(longest + DialogUnits(this, 40, 0).width(), widest),
                 DialogUnits(this, 0, 160).height())
               .expandedTo(DialogUnits(this, 240, 0));
  }
  resize(size.expandedTo(sizeHint()));
}

}  // namespace lumo
