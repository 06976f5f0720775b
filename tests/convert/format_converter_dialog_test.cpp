/*
 * Drives the converter dialog and its result box as a user would, by clicks, entered paths and
 * drops, on real files in scratch folders. The fixture hands the dialog two sinks that record each
 * message and each run's summary, and the tests compare these with the dialog's state and result
 * code. A click on Convert returns only when the run is over, so the checks follow it directly,
 * while anything meant to happen during a run is queued beforehand with a timer.
 */
#include "convert/ui/format_converter_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "convert/convert_report.h"
#include "convert/format_converter.h"
#include "convert/ui/convert_result_dialog.h"
#include "convert/ui/folder_field.h"
#include "editor/open_template.h"
#include "tests/convert/legacy_files.h"
#include "tests/fileformat/writer_support.h"
#include "tests/support/qt_application.h"
#include "tests/support/test_support.h"
#include "widgets/dialog_support.h"

namespace lumo {
namespace {

namespace d = convert_dialog;

// Text and caption of one message; the defaulted comparison lets a whole list of them be checked
// at once.
struct Shown {
  std::string text;
  std::string caption;
  bool operator==(const Shown&) const = default;
};

struct ConverterDialogTest : ::testing::Test {
  test::ScratchFolder source, destination;
  std::vector<Shown> messages;
  std::vector<ConvertSummary> results;

  // The sinks capture this, so the dialog must be gone before the fixture; the tests hold it in a
  // local.
  std::unique_ptr<FormatConverterDialog> Open() {
    auto dialog = std::make_unique<FormatConverterDialog>();
    dialog->SetMessageSink([this](const QString& text, const QString& caption) {
      messages.push_back({text.toStdString(), caption.toStdString()});
    });
    dialog->SetResultSink([this](const ConvertSummary& summary) { results.push_back(summary); });
    dialog->show();
    return dialog;
  }
  void PutLegacy(const std::string& name) {
    test::LegacyFile f;
    f.template_stream = test::JpegOf(test::FlatPicture(96, 144, 24, 70).image());
    f.mask_stream = test::JpegOf(test::FlatPicture(96, 144, 8, 255).image());
    // The right edge at 60 in a 96 wide picture is what the rotated run is checked against: the
    // frame's left edge becomes 96 - 60 = 36.
    f.groups = {{test::LegacyRect(10, 20, 60, 90)}};
    ASSERT_TRUE(WriteFileBytes(source.File(name), f.Build()));
  }
};

TEST_F(ConverterDialogTest, ControlsCarryTheirNumbersAndTexts) {
  auto dialog = Open();
  EXPECT_EQ(dialog->objectName(), "218");
  EXPECT_EQ(dialog->windowTitle(), "Format Converter");
  EXPECT_EQ(FindControl<QCheckBox>(dialog.get(), d::kRotate)->text(), "Rotate 180");
  EXPECT_EQ(FindControl<QPushButton>(dialog.get(), d::kConvert)->text(), "Convert");
  EXPECT_EQ(FindControl<QPushButton>(dialog.get(), d::kCancel)->text(), "Cancel");
  EXPECT_EQ(FindControl<FolderField>(dialog.get(), d::kSource)->button()->text(), "Source");
  EXPECT_EQ(FindControl<FolderField>(dialog.get(), d::kDestination)->button()->text(),
            "Destination");
  EXPECT_TRUE(dialog->source()->text().isEmpty());
  FindControl<QPushButton>(dialog.get(), d::kCancel)->click();
  // Cancel ends the dialog with 2, not with Qt's Rejected, which is 0; a finished run ends with 1.
  EXPECT_EQ(dialog->result(), 2);
  EXPECT_TRUE(results.empty()) << "no run, no result box";
}

TEST_F(ConverterDialogTest, FieldsAreLabelledAndTheButtonsShareARow) {
  auto dialog = Open();
  struct Case {
    QLabel* label;
    FolderField* field;
    const char* text;
  } cases[] = {{dialog->source_label(), dialog->source(), "Source folder"},
               {dialog->destination_label(), dialog->destination(), "Destination folder"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.label->text(), c.text);
    // The buddy is the line edit inside the field, since that is what takes the typing.
    EXPECT_EQ(c.label->buddy(), c.field->edit());
    EXPECT_LE(c.label->geometry().bottom(), c.field->geometry().top());
    // A label smaller than its size hint would cut off its text.
    EXPECT_GE(c.label->height(), c.label->sizeHint().height());
    EXPECT_GE(c.label->width(), c.label->sizeHint().width());
  }
  EXPECT_LE(dialog->source()->geometry().bottom(), dialog->destination_label()->geometry().top());
  const QRect convert = FindControl<QPushButton>(dialog.get(), d::kConvert)->geometry();
  const QRect cancel = FindControl<QPushButton>(dialog.get(), d::kCancel)->geometry();
  EXPECT_EQ(convert.top(), cancel.top());
  EXPECT_EQ(convert.size(), cancel.size());
  EXPECT_LE(cancel.bottom(), dialog->height());
}

TEST_F(ConverterDialogTest, WrongFoldersAreShownAndTheDialogStays) {
  const QString good = QString::fromStdString(source.path().string());
  const QString missing = QString::fromStdString(source.File("missing"));
  struct Case {
    QString source, destination;
    // An empty path leaves two blanks in the message, one from each side of it.
    std::string message;
  } cases[] = {
      {"", good, "Source  is wrong path"},
      {missing, good, "Source " + missing.toStdString() + " is wrong path"},
      {good, "", "Destination  is wrong path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    messages.clear();
    auto dialog = Open();
    dialog->source()->setText(c.source);
    dialog->destination()->setText(c.destination);
    FindControl<QPushButton>(dialog.get(), d::kConvert)->click();
    // Comparing the whole list also rules out a second message.
    EXPECT_EQ(messages, (std::vector<Shown>{{c.message, "Error"}}));
    EXPECT_TRUE(dialog->isVisible());
  }
}

TEST_F(ConverterDialogTest, ARunConvertsAndClosesWithResultOne) {
  PutLegacy("one.v4a");
  PutLegacy("two.V4A");
  // Two bytes cannot be a template, so this file fails while the other two convert; a failed file
  // does not keep the dialog from closing with result 1.
  ASSERT_TRUE(WriteFileBytes(source.File("bad.v4a"), std::vector<uint8_t>{'h', 'i'}));
  auto dialog = Open();
  dialog->SetJobs(2);
  dialog->source()->setText(QString::fromStdString(source.path().string()));
  dialog->destination()->setText(QString::fromStdString(destination.path().string()));
  dialog->rotate()->setChecked(true);
  FindControl<QPushButton>(dialog.get(), d::kConvert)->click();
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), 1);
  ASSERT_TRUE(dialog->last_summary());
  EXPECT_EQ(dialog->last_summary()->converted, 2);
  // The result box came before the dialog closed, with the file that failed and why.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].converted, 2);
  EXPECT_EQ(results[0].failed, 1);
  ASSERT_EQ(results[0].failures.size(), 1u);
  EXPECT_EQ(results[0].failures[0].name, "bad.v4a");
  EXPECT_FALSE(results[0].failures[0].reason.empty());
  for (const char* name : {"one.w4a", "two.w4a"}) {
    SCOPED_TRACE(name);
    OpenTemplateOutcome back = OpenTemplate(destination.File(name));
    ASSERT_TRUE(back.ok()) << back.detail;
    EXPECT_EQ(back.opened->frames[0].left, 96 - 60) << "turned";
  }
}

TEST_F(ConverterDialogTest, CancelOnTheProgressWindowKeepsTheDialogOpen) {
  // Twelve large pictures with one job keep the run going long enough for the cancel click to
  // arrive while files are still left.
  test::LegacyFile f;
  f.template_stream = test::JpegOf(test::MakePhotoLike(1632, 2448, 24).image(), 75);
  f.mask_stream = test::JpegOf(test::FlatPicture(1632, 2448, 8, 255).image());
  f.groups = {{test::LegacyRect(10, 20, 60, 90)}};
  const std::vector<uint8_t> bytes = f.Build();
  for (int k = 0; k < 12; ++k)
    ASSERT_TRUE(WriteFileBytes(source.File("c" + std::to_string(k) + ".v4a"), bytes));
  auto dialog = Open();
  dialog->SetJobs(1);
  dialog->source()->setText(QString::fromStdString(source.path().string()));
  dialog->destination()->setText(QString::fromStdString(destination.path().string()));
  // Cancel as soon as the run's event loop turns; until then the dialog neither starts a second
  // run nor closes.
  QTimer::singleShot(0, dialog.get(), [&] {
    EXPECT_FALSE(FindControl<QPushButton>(dialog.get(), d::kConvert)->isEnabled());
    // The dialog has to ignore this while it runs; that it did shows in the isVisible check after
    // the run.
    dialog->reject();
    auto* progress = dialog->findChild<QProgressDialog*>();
    // A failed ASSERT here leaves just the lambda; the run would then go on to its end and the
    // cancelled checks below would fail.
    ASSERT_NE(progress, nullptr);
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  FindControl<QPushButton>(dialog.get(), d::kConvert)->click();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(FindControl<QPushButton>(dialog.get(), d::kConvert)->isEnabled());
  ASSERT_TRUE(dialog->last_summary());
  EXPECT_TRUE(dialog->last_summary()->cancelled);
  ASSERT_EQ(results.size(), 1u) << "a cancelled run shows its result too";
  EXPECT_TRUE(results[0].cancelled);
  const std::vector<std::string> written = test::FolderNames(destination.path());
  // How many files were finished before the cancel depends on timing, so the count is compared
  // with the summary and not with a number.
  EXPECT_EQ(int(written.size()), dialog->last_summary()->converted);
  for (const std::string& name : written) EXPECT_TRUE(OpenTemplate(destination.File(name)).ok());
}

TEST_F(ConverterDialogTest, TheResultBoxShowsTheCountsAndTheFailedFilesToCopy) {
  ConvertSummary summary{2, 3, 2, true, {{"b.v4a", "no frames"}, {"c.v4a", "cannot open"}}};
  ConvertResultDialog box(summary);
  EXPECT_EQ(box.windowTitle(), "Format Converter");
  // The cancel note stands in the summary label, the failures in a text box of their own without
  // the report's heading.
  EXPECT_EQ(box.summary()->text(),
            "converted 2, passed over 3, failed 2\nCancelled: the files not yet started were left "
            "out.");
  ASSERT_NE(box.failures(), nullptr);
  EXPECT_TRUE(box.failures()->isReadOnly());
  EXPECT_EQ(box.failures()->toPlainText(), "b.v4a: no frames\nc.v4a: cannot open");
  // Emptied first so that text from before cannot pass for the copied report.
  QApplication::clipboard()->clear();
  box.copy()->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), ConvertReportText(summary));

  ConvertResultDialog clean(ConvertSummary{4, 2, 0, false, {}});
  EXPECT_EQ(clean.summary()->text(), "converted 4, passed over 2, failed 0");
  // With no failures there is no text box at all, and failures() gives null.
  EXPECT_EQ(clean.failures(), nullptr);
}

TEST_F(ConverterDialogTest, DropsPutInAFolder) {
  const std::string folder = source.path().string();
  const std::string file = destination.File("photo.jpg");
  // The file lies in the destination folder, so its parent and the dropped source folder give
  // different answers.
  ASSERT_TRUE(WriteFileBytes(file, std::vector<uint8_t>{1}));
  struct Case {
    const char* name;
    std::vector<std::string> dropped;
    std::string expected;
  } cases[] = {
      {"the first folder dropped", {file, folder}, folder},
      {"else the first file's folder", {file}, destination.path().string()},
      {"nothing dropped", {}, "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderField field(d::kSource, "Source");
    field.setText("kept");
    field.show();
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : c.dropped)
      urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    // A drop reaches the widget that took the drag's entering.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The events go to the line edit inside the field and the text is read from the field, so a
    // drop on the edit must fill in the folder.
    QCoreApplication::sendEvent(field.edit(), &enter);
    // sendEvent runs the handlers before it returns, so the events and their data can live on the
    // stack.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field.edit(), &drop);
    EXPECT_EQ(field.text().toStdString(), c.expected);
  }
}

}  // namespace
}  // namespace lumo
