/*
 * Lays out the converter dialog and runs a conversion without freezing it. Convert reads the
 * fields, has the folders checked and calls RunConversion, which starts a thread and waits for it
 * in a local event loop. Progress travels back as queued calls, while cancelling travels to the
 * run through an atomic flag. The outcome is kept in summary_ and handed to the result sink, and
 * messages go through a sink of their own.
 */
#include "convert/ui/format_converter_dialog.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "convert/convert_report.h"
#include "convert/format_converter.h"
#include "convert/ui/convert_result_dialog.h"
#include "convert/ui/folder_field.h"
#include "widgets/dialog_support.h"

namespace lumo {
namespace {

namespace d = convert_dialog;

QString Text(const char* english) {
  return LocalText(kConvertSection, english);
}

// Places a control at a rectangle given in dialog units.
void Place(QWidget* control, int x, int y, int width, int height) {
  // The units are measured on the control's parent, so a control must be a child of the dialog
  // before it is placed. DialogUnits gives a size, whose width and height serve here as the x and
  // y of the corner.
  const QWidget* dialog = control->parentWidget();
  control->setGeometry(
      QRect(QPoint(DialogUnits(dialog, x, y).width(), DialogUnits(dialog, x, y).height()),
            DialogUnits(dialog, width, height)));
}

}  // namespace

FormatConverterDialog::FormatConverterDialog(QWidget* parent) : QDialog(parent) {
  // Both sinks start out as modal boxes over this dialog; a replacement set later is what Convert
  // calls instead.
  message_ = [this](const QString& text, const QString& caption) {
    QMessageBox::critical(this, caption, text, QMessageBox::Ok);
  };
  result_ = [this](const ConvertSummary& summary) {
    ConvertResultDialog box(summary, this);
    box.exec();
  };
  SetControlNumber(this, d::kDialog);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(Text(kConvertCaption));

  source_ = new FolderField(d::kSource, Text(kConvertSourceLabel), this);
  destination_ = new FolderField(d::kDestination, Text(kConvertDestinationLabel), this);
  source_label_ = new QLabel(Text(kConvertSourceFieldLabel), this);
  // A label cannot take focus, so a shortcut in its text goes to the edit inside the field.
  source_label_->setBuddy(source_->edit());
  destination_label_ = new QLabel(Text(kConvertDestinationFieldLabel), this);
  destination_label_->setBuddy(destination_->edit());
  rotate_ = new QCheckBox(Text(kConvertRotateText), this);
  SetControlNumber(rotate_, d::kRotate);
  convert_ = new QPushButton(Text(kConvertButtonText), this);
  SetControlNumber(convert_, d::kConvert);
  convert_->setDefault(true);
  cancel_ = new QPushButton(Text(kConvertCancelText), this);
  SetControlNumber(cancel_, d::kCancel);
  cancel_->setAutoDefault(false);

  setFixedSize(DialogUnits(this, 213, 152));
  // Each field has its label above it; the two buttons share one row and one size.
  Place(source_label_, 2, 17, 208, 10);
  Place(source_, 0, 28, 212, 13);
  Place(destination_label_, 2, 52, 208, 10);
  Place(destination_, 0, 63, 212, 15);
  Place(rotate_, 42, 96, 118, 14);
  Place(convert_, 29, 134, 51, 14);
  Place(cancel_, 129, 134, 51, 14);
  // Buttons keep at least the height their text needs.
  for (QPushButton* button : {convert_, cancel_})
    button->setGeometry(button->geometry().adjusted(
        0, 0, 0, std::max(0, button->sizeHint().height() - button->height())));
  // Growing the buttons may push them past the fixed size set above. If Cancel's last pixel row is
  // 290, the dialog must be at least 294 high.
  if (const int below = cancel_->geometry().bottom() + 4; below > height()) setFixedHeight(below);

  connect(convert_, &QPushButton::clicked, this, &FormatConverterDialog::Convert);
  connect(cancel_, &QPushButton::clicked, this, &FormatConverterDialog::reject);
  SetTabChain({source_->edit(), source_->button(), destination_->edit(), destination_->button(),
               rotate_, convert_, cancel_});
  source_->edit()->setFocus();
  CentreOnWorkArea(this);
}

// Escape and the title bar's close button arrive here as well as Cancel, since QDialog sends both
// to reject. One test of running_ therefore covers every one of these ways out.
void FormatConverterDialog::reject() {
  // A run ends through its progress window; the files in progress finish first.
  if (running_) return;
  done(d::kCancel);
}

void FormatConverterDialog::Convert() {
  const bool rotate_half = rotate_->isChecked();
  const std::string source = source_->text().toStdString();
  const std::string destination = destination_->text().toStdString();
  // These messages are shown as they are, without a lookup.
  const std::string wrong = CheckConvertFolders(source, destination);
  if (!wrong.empty()) {
    message_(FromUtf8(wrong), QString::fromLatin1(kConvertErrorCaption));
    return;
  }
  if (!RunConversion(source, destination, rotate_half)) {
    message_(QString::fromLatin1(kConvertErrorMessage), QString::fromLatin1(kConvertErrorCaption));
    return;
  }
  // A true return from RunConversion guarantees that summary_ is filled, so it can be dereferenced
  // here.
  result_(*summary_);
  // A cancelled run leaves the dialog open, with what was converted so far kept.
  if (summary_->cancelled) return;
  done(1);
}

// Returns after the worker has been joined. The thread and the callbacks refer to locals of this
// function, so no path may leave it while the worker still runs.
bool FormatConverterDialog::RunConversion(const std::string& source, const std::string& destination,
                                          bool rotate_half) {
  // Cleared first, so that a run that fails does not leave the summary of an earlier one behind.
  summary_.reset();
  // A range of 0 to 0 shows a busy bar until the first progress report brings the real total.
  QProgressDialog progress(Text(kConvertProgressText), Text(kConvertCancelText), 0, 0, this);
  auto* bar = new QProgressBar(&progress);
  bar->setFormat(QStringLiteral("%v / %m"));
  progress.setBar(bar);
  progress.setWindowTitle(windowTitle());
  progress.setWindowModality(Qt::WindowModal);
  // By default the progress window resets and hides itself once the value reaches the maximum.
  // Here it is kept until the conversion has returned.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(300);
  progress.setMinimumWidth(DialogUnits(this, 200, 0).width());
  // Set on this thread while the conversion runs on others, hence atomic. The options hold its
  // address, which stays valid because the worker is joined before this function ends.
  std::atomic<bool> cancel{false};
  connect(&progress, &QProgressDialog::canceled, this, [&cancel] { cancel.store(true); });
  progress.setValue(0);
  // The dialog is busy but stays responsive; Cancel on the progress window keeps its arrow. Until
  // the progress window shows, nothing here may start a second run or close the dialog.
  setCursor(Qt::BusyCursor);
  // Makes reject() return at once; disabling the controls alone would not stop Escape or the close
  // button.
  running_ = true;
  const QList<QWidget*> controls = {source_, destination_, rotate_, convert_, cancel_};
  for (QWidget* control : controls) control->setEnabled(false);

  ConvertOptions options;
  options.rotate_half = rotate_half;
  // A job count of 0 or less means the default; SetJobs(4) gives exactly 4.
  options.jobs = jobs_ > 0 ? jobs_ : DefaultConvertJobs();
  options.cancel = &cancel;
  // Looked up once on this thread, so the workers need only copy the string.
  const QString converting = Text(kConvertProgressText);
  // Called on the workers: the window is only ever changed on this thread.
  options.progress = [&progress, converting](const ConvertProgress& p) {
    // The report is captured by value because the call runs later, when the caller's object may be
    // gone. Calls still pending when the progress window is destroyed are discarded by Qt.
    QMetaObject::invokeMethod(
        &progress,
        [&progress, converting, p] {
          // Reports already queued when Cancel was pressed arrive after it and are dropped.
          if (progress.wasCanceled()) return;
          // The maximum goes in before the value, so that the value is judged against the right
          // range. With 3 of 12 files done the bar reads "3 / 12".
          progress.setMaximum(p.total);
          progress.setLabelText(converting + QLatin1Char(' ') + FromUtf8(p.current));
          progress.setValue(p.done);
        },
        Qt::QueuedConnection);
  };

  QEventLoop loop;
  std::optional<Result<ConvertSummary>> outcome;
  std::thread worker([&] {
    outcome.emplace(ConvertFolder(source, destination, options));
    // Queued so that a quick run is not missed: if the worker finishes before exec() starts, the
    // quit waits in the event queue. A direct call at that moment would be lost and the loop would
    // not end.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // The join makes it certain that outcome is completely written before this thread reads it, and
  // that the worker has finished with the locals.
  worker.join();
  for (QWidget* control : controls) control->setEnabled(true);
  running_ = false;
  unsetCursor();
  // Tested after the controls, the flag and the cursor are restored, so a failed run leaves the
  // dialog usable too.
  if (!outcome->ok()) return false;
  summary_ = std::move(outcome->value());
  return true;
}

int RunFormatConverterDialog(QWidget* parent) {
  FormatConverterDialog dialog(parent);
  return dialog.exec();
}

}  // namespace lumo
