// The dialogs the frame opens, in their real form. Tests put answers in their place.

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "app/ui/about_box.h"
#include "app/ui/help_manual.h"
#include "app/ui/main_frame.h"
#include "check/ui/check_dialog.h"
#include "convert/ui/format_converter_dialog.h"
#include "dialogs/ui/new_document_dialog.h"
#include "dialogs/ui/preview_dialog.h"
#include "dialogs/ui/save_quality_dialog.h"
#include "dialogs/ui/temporary_path_dialog.h"
#include "settings/localisation.h"
#include "transfer/ui/download_dialog.h"
#include "widgets/file_dialogs.h"

namespace lumo::ui {
namespace {

MessageAnswer ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                             MessageButtons buttons) {
  // A single OK button stands unless one of the tests below replaces the set.
  QMessageBox::StandardButtons shown = QMessageBox::Ok;
  if (buttons == MessageButtons::kOkCancel) shown = QMessageBox::Ok | QMessageBox::Cancel;
  if (buttons == MessageButtons::kYesNo) shown = QMessageBox::Yes | QMessageBox::No;
  if (buttons == MessageButtons::kYesNoCancel)
    shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                  QString::fromStdString(text), shown, parent);
  switch (box.exec()) {
    case QMessageBox::Cancel:
      return MessageAnswer::kCancel;
    case QMessageBox::Yes:
      return MessageAnswer::kYes;
    case QMessageBox::No:
      return MessageAnswer::kNo;
    default:
      return buttons == MessageButtons::kOkCancel ? MessageAnswer::kCancel : MessageAnswer::kOk;
  }
}

// Standard buttons, so Enter saves, Escape cancels and each has its key; the texts are ours.
UnsavedAnswer AskSaveChangesBox(QWidget* parent, const std::string& text,
                                const std::string& caption) {
  QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption),
                  QString::fromStdString(text),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  // Only the text of a standard button changes, not its identity, so exec() still returns Save,
  // Discard or Cancel in every language. The lookup key "&Save" under "File" is the same one the
  // File menu uses, so both share a translation.
  box.button(QMessageBox::Save)->setText(QString::fromStdString(LookupText("File", "&Save")));
  box.button(QMessageBox::Discard)->setText(QString::fromStdString(LookupText("File", "&Discard")));
  box.button(QMessageBox::Cancel)->setText(QString::fromStdString(LookupText("File", "Cancel")));
  switch (box.exec()) {
    case QMessageBox::Save:
      return UnsavedAnswer::kSave;
    case QMessageBox::Discard:
      return UnsavedAnswer::kDiscard;
    // Cancel and Escape both end here, so leaving the box without a choice neither saves nor
    // discards.
    default:
      return UnsavedAnswer::kCancel;
  }
}

}  // namespace

// Fills the table through which the frame opens its dialogs. The lambdas mostly adapt argument
// order, since the table puts the parent first and the dialog functions often take it last, or
// they drop a result the frame has no use for. They capture nothing, so the table holds no
// reference to this function's locals after it returns.
FrameDialogs RealDialogs() {
  FrameDialogs d;
  d.new_document = [](QWidget* parent, int number) { return RunNewDocumentDialog(number, parent); };
  d.file = AskFileName;
  d.message = ShowMessageBox;
  d.warning = [](QWidget* parent, const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, parent);
    // A short text makes a box too narrow for its caption, which the title bar then cuts.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      // The minimum width follows the caption as measured in the box's font: a caption 200 pixels
      // wide asks for 200 + 140 = 340.
      const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 140;
      // Rows count from 0, so rowCount() is the first free row below the box's contents. The
      // spacer spans all columns there with a height hint of 0, so it serves to hold the width.
      // The grid takes ownership of it.
      grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
    // If the layout was not a grid, the cast gave null and the box is shown at its usual width.
    box.exec();
  };
  d.save_quality = [](QWidget* parent, uint8_t quality) { return AskSaveQuality(quality, parent); };
  d.preview = [](QWidget* parent, EditorWindow& editor) { RunPreview(editor, parent); };
  // The findings and the callback arrive by reference. CheckActiveDocument keeps the findings in a
  // local variable and passes a temporary lambda, so neither may be used after this call returns.
  d.check_template = [](QWidget* parent, const std::vector<Finding>& findings,
                        const std::function<void(const Finding&)>& select) {
    RunCheckDialog(findings, select, parent);
  };
  d.save_anyway = AskSaveAnywayBox;
  d.save_changes = AskSaveChangesBox;
  d.temporary_path = [](QWidget* parent, SettingsStore* settings) {
    (void)RunTemporaryPathDialog(settings, parent);
  };
  // The hooks are built anew for each run, from the settings pointer handed in with that call.
  d.download = [](QWidget* parent, SettingsStore* settings) {
    (void)RunDownloadCommand(parent, RealDownloadHooks(settings));
  };
  d.about = RunAboutBox;
  d.format_converter = [](QWidget* parent) { (void)RunFormatConverterDialog(parent); };
  AddProofDialogs(d);
  // Reached only with a manual that FindManual has located, so a failure here means that the
  // desktop could not open it, and the message differs from the one ShowHelp gives for a missing
  // manual. fromLocalFile turns the path into a file URL, so characters such as spaces or "#" stay
  // part of the name.
  d.open_help = [](const std::string& path) {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))) return;
    std::string text = LookupText("Help", kManualNotShownMessage);
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
    // This entry gets no parent argument, so the box attaches to whichever window of the
    // application is active; with none active it has no parent.
    QMessageBox::warning(QApplication::activeWindow(),
                         QString::fromStdString(LookupText("Error", "Error")),
                         QString::fromStdString(text));
  };
  return d;
}

}  // namespace lumo::ui
