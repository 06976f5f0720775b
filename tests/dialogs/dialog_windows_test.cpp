// The small dialogs as the user drives them: typing into Save Quality, the Temporary Path check,
// and the New dialog's paper list following the printer.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <map>

#include "dialogs/temporary_path.h"
#include "dialogs/ui/new_document_dialog.h"
#include "dialogs/ui/save_quality_dialog.h"
#include "dialogs/ui/temporary_path_dialog.h"
#include "tests/support/fake_settings.h"
#include "tests/support/qt_application.h"
#include "tests/support/test_support.h"
#include "widgets/dialog_support.h"

namespace lumo {
namespace {

using test::FakeSettings;

class DialogsTest : public ::testing::Test {};

// Each case starts from 75, empties the box and types key by key, so the limit acts while the
// number is still growing. Eleven nines would not fit a 32-bit integer, yet box and quality both
// end at 100.
TEST_F(DialogsTest, SaveQualityTakesWhatIsTypedWithinItsRange) {
  struct Case {
    const char* typed;
    const char* shown;
    int quality;
  };
  const Case cases[] = {
      {"150", "100", 100},                  // turned into 100 at the third digit
      {"", "", 0},                          // an empty box is taken as 0
      {"42", "42", 42},    {"-5", "5", 5},  // digits only: the sign cannot be typed
      {"7x", "7", 7},      {"99999999999", "100", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SaveQualityDialog dialog;
    dialog.SetQuality(75);
    dialog.show();
    auto* box = FindControl<QLineEdit>(&dialog, quality_dialog::kNumber);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "75");
    box->setFocus();
    // Without this clearing the typed digits would join the 75 already there, and the empty case,
    // which types nothing, would still read 75.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    // Key events are needed here: QLineEdit::setText does not go through a validator and could put
    // in text that a user cannot type.
    QTest::keyClicks(box, c.typed);
    EXPECT_EQ(box->text(), c.shown);
    EXPECT_EQ(dialog.quality(), c.quality);
    // Cancel keeps the last value taken, as OK does.
    FindControl<QPushButton>(&dialog, quality_dialog::kCancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.quality(), c.quality);
  }
}

// The value is cut to its low byte before it is limited to 100: 300 - 256 = 44 is within range and
// stays, while 101 fits a byte and comes down to 100. Limiting first would show 100 for both.
TEST_F(DialogsTest, SaveQualityStartsFromTheValueItIsGiven) {
  SaveQualityDialog dialog;
  dialog.SetQuality(300);  // low byte 44
  EXPECT_EQ(FindControl<QLineEdit>(&dialog, quality_dialog::kNumber)->text(), "44");
  dialog.SetQuality(101);
  EXPECT_EQ(FindControl<QLineEdit>(&dialog, quality_dialog::kNumber)->text(), "100");
}

// Runs the dialog against fake settings and collects its messages in a list. The dialog is given a
// pointer to settings_ and its sink captures this fixture, so a dialog has to be gone before the
// fixture is; the tests keep theirs in local variables.
class TemporaryPathTest : public DialogsTest {
 protected:
  struct Shown {
    QString text, caption;
  };

  // show() returns at once where exec() would wait, so the test can click and type by itself and
  // read result() afterwards.
  std::unique_ptr<TemporaryPathDialog> Open() {
    auto dialog = std::make_unique<TemporaryPathDialog>(&settings_);
    dialog->SetMessageSink([this](const QString& text, const QString& caption) {
      messages_.push_back({text, caption});
    });
    dialog->show();
    return dialog;
  }
  // Looks the folder box up by object name, the kFolder value followed by ".edit". The callers use
  // the result directly, so the dialog must have such a child.
  QLineEdit* Field(QWidget* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("%1.edit").arg(temporary_dialog::kFolder));
  }
  void Ok(QWidget* dialog) { FindControl<QPushButton>(dialog, temporary_dialog::kOk)->click(); }

  FakeSettings settings_;
  std::vector<Shown> messages_;
  test::ScratchFolder scratch_;
};

// The plain file among the cases tells a check for a directory from one that merely asks whether
// the path exists.
TEST_F(TemporaryPathTest, UserFolderMustBeAnExistingDirectory) {
  const std::string file = scratch_.File("swap.txt");
  // The temporary stream closes at the end of this statement, so the file is on disk before a
  // dialog looks at it.
  std::ofstream(file) << "not a folder";
  const std::string folder = scratch_.path().string();
  struct Case {
    std::string typed;
    bool refused;
  };
  const Case cases[] = {{"", true}, {file, true}, {folder + "/missing", true}, {folder, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The cases share one fixture: a message left from the case before would make the count 2
    // instead of 1.
    settings_.values.clear();
    messages_.clear();
    auto dialog = Open();
    FindControl<QRadioButton>(dialog.get(), temporary_dialog::kUser)->click();
    ASSERT_TRUE(Field(dialog.get())->isEnabled());
    Field(dialog.get())->setText(QString::fromStdString(c.typed));
    Ok(dialog.get());
    if (c.refused) {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].text, "Can't find this directory!");
      EXPECT_EQ(messages_[0].caption, "Error");
      EXPECT_TRUE(dialog->isVisible());  // stays open for another try
      EXPECT_TRUE(settings_.values.empty());
    } else {
      EXPECT_TRUE(messages_.empty());
      EXPECT_EQ(dialog->result(), QDialog::Accepted);
      EXPECT_EQ(settings_.values[kTemporaryPathValue], folder);
    }
  }
}

// The first dialog removes the stored folder through the system choice; the second opens on the
// same settings and must come up without it. Nothing here creates the folder, as the test looks
// for its text in the box and not for a directory.
TEST_F(TemporaryPathTest, ShowsTheStoredFolderAndSystemChoiceRemovesIt) {
  settings_.values[kTemporaryPathValue] = "/var/tmp/lumo";
  {
    auto dialog = Open();
    EXPECT_TRUE(FindControl<QRadioButton>(dialog.get(), temporary_dialog::kUser)->isChecked());
    EXPECT_EQ(Field(dialog.get())->text(), "/var/tmp/lumo");
    FindControl<QRadioButton>(dialog.get(), temporary_dialog::kSystem)->click();
    EXPECT_FALSE(Field(dialog.get())->isEnabled());
    Ok(dialog.get());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
  }
  EXPECT_TRUE(settings_.values.empty());
  EXPECT_TRUE(messages_.empty());
  auto dialog = Open();
  EXPECT_TRUE(FindControl<QRadioButton>(dialog.get(), temporary_dialog::kSystem)->isChecked());
  EXPECT_FALSE(Field(dialog.get())->isEnabled());
}

TEST_F(TemporaryPathTest, WithoutTheKeyNothingIsCheckedAndOkStoresNothing) {
  // Cleared before Open because both buttons are expected to be unchecked from the start.
  settings_.available = false;
  auto dialog = Open();
  EXPECT_FALSE(FindControl<QRadioButton>(dialog.get(), temporary_dialog::kSystem)->isChecked());
  EXPECT_FALSE(FindControl<QRadioButton>(dialog.get(), temporary_dialog::kUser)->isChecked());
  FindControl<QRadioButton>(dialog.get(), temporary_dialog::kUser)->click();
  Field(dialog.get())->setText("/no/such/folder");
  Ok(dialog.get());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(settings_.values.empty());
}

TEST_F(DialogsTest, NewDialogRefillsThePaperListWhenThePrinterChanges) {
  NewDocumentDialogWindow dialog(1);
  dialog.show();
  auto* printers = FindControl<QComboBox>(&dialog, new_dialog::kPrinterList);
  auto* papers = FindControl<QComboBox>(&dialog, new_dialog::kPaperList);
  ASSERT_NE(printers, nullptr);
  ASSERT_NE(papers, nullptr);
  EXPECT_EQ(FindControl<QLineEdit>(&dialog, new_dialog::kNameBox)->text(), "Unknown 1");
  // Room for the whole caption in a title bar's bold font, with its icon and buttons beside it.
  QFont bold = dialog.font();
  bold.setBold(true);
  EXPECT_GT(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 100);
  ASSERT_EQ(printers->count(), 4);
  ASSERT_EQ(papers->count(), 4);

  // The 4/2/4 sticker, then another printer: its list starts again at its first paper.
  papers->setFocus();
  // Two steps down lead from row 0 to row 2, and the model has to follow the list.
  QTest::keyClick(papers, Qt::Key_Down);
  QTest::keyClick(papers, Qt::Key_Down);
  EXPECT_EQ(papers->currentText(), "Vexa 4x6 Sticker 4/2/4");
  EXPECT_EQ(Index(dialog.model().paper()), 2);
  printers->setFocus();
  QTest::keyClick(printers, Qt::Key_Down);
  EXPECT_EQ(printers->currentText(), "Vexa P810T/P818T");

  QStringList texts;
  // Both printers offer four papers, so the count could not show a refill; the texts can. The data
  // of an item must equal its row.
  for (int i = 0; i < papers->count(); ++i) {
    texts << papers->itemText(i);
    EXPECT_EQ(papers->itemData(i).toInt(), i);
  }
  EXPECT_EQ(texts, (QStringList{"Vexa 6x4 Photo Paper", "Vexa 5x7 Photo Paper",
                                "Vexa 6x8 Photo Paper", "Vexa 6x9 Photo Paper"}));
  // Row 2 exists in the new list as well, so 0 shows that the earlier choice is reset and not
  // carried over.
  EXPECT_EQ(papers->currentIndex(), 0);

  FindControl<QRadioButton>(&dialog, new_dialog::kLandscape)->click();
  FindControl<QPushButton>(&dialog, new_dialog::kOk)->click();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.choice().name, "Unknown 1");
  EXPECT_EQ(Index(dialog.choice().printer), 1);
  EXPECT_EQ(Index(dialog.choice().paper), 0);
  EXPECT_EQ(Index(dialog.choice().orientation), 2);

  // The single-paper printer.
  NewDocumentDialogWindow again(5);
  auto* printers2 = FindControl<QComboBox>(&again, new_dialog::kPrinterList);
  auto* papers2 = FindControl<QComboBox>(&again, new_dialog::kPaperList);
  again.show();
  printers2->setFocus();
  // The first step passes the printer with four papers and the second lands on row 2, so a count
  // of 1 also shows that the old items were removed.
  QTest::keyClick(printers2, Qt::Key_Down);
  QTest::keyClick(printers2, Qt::Key_Down);
  EXPECT_EQ(Index(again.model().printer()), 2);
  EXPECT_EQ(papers2->count(), 1);
  EXPECT_EQ(FindControl<QLineEdit>(&again, new_dialog::kNameBox)->text(), "Unknown 5");
}

}  // namespace
}  // namespace lumo
