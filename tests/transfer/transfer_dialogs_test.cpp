// Select Printer and the Download dialog over a session with the real emulator; file dialogs and
// message boxes are answered by the test.

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "tests/support/qt_application.h"
#include "tests/transfer/printer_sim_fixture.h"
#include "transfer/ui/download_dialog.h"
#include "transfer/ui/select_printer_dialog.h"
#include "widgets/icon_button.h"

namespace lumo::test {
namespace {

namespace d = download_dialog;

// The first name counts as chosen before the user touches the list, and a later pick replaces it.
TEST(SelectPrinterDialogTest, OffersTheNamesAndHandsBackTheChoice) {
  SelectPrinterDialog dialog({"Studio", "Plus"});
  EXPECT_EQ(dialog.objectName(), "183");
  EXPECT_EQ(dialog.windowTitle(), "Select Printer");
  QComboBox* list = dialog.findChild<QComboBox*>("1014");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(dialog.chosen(), "Studio");
  list->setCurrentIndex(1);
  // Setting the index in code does not make QComboBox emit activated, which reports a user's pick,
  // so the test emits it as a click would.
  emit list->activated(1);
  EXPECT_EQ(dialog.chosen(), "Plus");
  // Without printers the list says why it is empty, and OK hands back no name.
  SelectPrinterDialog empty({});
  EXPECT_EQ(empty.chosen(), "");
  EXPECT_EQ(empty.list()->currentText(), "");
  EXPECT_EQ(empty.list()->placeholderText(), "No printer with a Vexa KX-R900 driver is installed");
}

// Each test calls StartPrinter before Session, because Session connects at once. Only then does it
// build the dialog, on a session that is declared first and so outlives it.
class DownloadDialogTest : public PrinterSimTest {
 protected:
  void SetUp() override {
    PrinterSimTest::SetUp();
    // Stored before the printer starts, so the dialog lists 01.w4a as item 0 and 02.w4a as item 1.
    Store("01.w4a", Samples().a);
    Store("02.w4a", Samples().b);
    // One hook answers both the open and the save dialog. It records each request as title, first
    // pattern and proposed name joined by bars, with "|save" at the end when saving.
    hooks_.file = [this](QWidget*, const FileRequest& r) -> std::optional<std::string> {
      asked_.push_back(r.title + "|" + (r.filters.empty() ? "" : r.filters[0].pattern) + "|" +
                       r.proposed_name + (r.save ? "|save" : ""));
      // With no answer queued the file dialog gives no path; otherwise each answer is used once,
      // in the order queued.
      if (answers_.empty()) return std::nullopt;
      std::string answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    };
    hooks_.message = [this](QWidget*, const TransferMessage& m) { messages_.push_back(m.text); };
    hooks_.printer_names = [] { return std::vector<std::string>{kSimPrinter}; };
  }
  // The checks here are EXPECT because gtest's ASSERT macros return without a value and cannot
  // stand in a function that returns one.
  std::unique_ptr<DownloadSession> Session() {
    auto made = DownloadSession::Create(local_.path().string());
    EXPECT_TRUE(made.ok());
    std::unique_ptr<DownloadSession> session = std::move(*made);
    EXPECT_TRUE(session->Connect(kSimPrinter).ok);
    session->FillList();
    return session;
  }
  // A map by button number lets one comparison check all five buttons, and a failure prints the
  // whole state.
  static std::map<int, bool> Enabled(const DownloadDialog& dialog) {
    std::map<int, bool> enabled;
    for (int n : {d::kOk, d::kCancel, d::kAdd, d::kDelete, d::kSave})
      enabled[n] = dialog.button(n)->isEnabled();
    return enabled;
  }

  ScratchFolder local_;
  // These lambdas hold `this`, so the hooks must not be used after the fixture is gone. Tests that
  // need `ask` or `select_printer` set them themselves.
  DownloadHooks hooks_;
  std::vector<std::string> answers_;
  std::vector<std::string> asked_;
  std::vector<std::string> messages_;
};

TEST_F(DownloadDialogTest, ButtonsFollowTheSelectionAndTheChanges) {
  StartPrinter();
  auto session = Session();
  DownloadDialog dialog(*session, hooks_);
  EXPECT_EQ(dialog.windowTitle(), "Download from Machine");
  EXPECT_EQ(dialog.size(), QSize(700, 500));
  // The count is asserted before items are used, since item() gives null for a row that is not
  // there.
  ASSERT_EQ(dialog.list()->count(), 2);
  EXPECT_EQ(dialog.list()->item(1)->text(), "02.w4a");
  EXPECT_FALSE(dialog.list()->item(0)->icon().isNull());
  // The portrait templates stand upright, not on their side as their thumbnails are stored.
  EXPECT_EQ(dialog.list()->item(0)->icon().availableSizes(), QList<QSize>{QSize(120, 160)});
  EXPECT_EQ(dialog.button(d::kDelete)->toolTip(), "Delete");
  using E = std::map<int, bool>;
  // Nothing has changed yet, so there is nothing for OK to send, and Delete and Save wait for a
  // selection.
  EXPECT_EQ(Enabled(dialog), (E{{d::kOk, false},
                                {d::kCancel, true},
                                {d::kAdd, true},
                                {d::kDelete, false},
                                {d::kSave, false}}));
  dialog.list()->item(0)->setSelected(true);
  EXPECT_TRUE(dialog.button(d::kDelete)->isEnabled());
  EXPECT_TRUE(dialog.button(d::kSave)->isEnabled());

  const std::string saved = scratch_.File("kept.w4a");
  answers_ = {saved};
  dialog.Save();
  EXPECT_EQ(Contents(saved), Contents(Samples().a));
  EXPECT_EQ(asked_.back(), "Save As |*.w4a|01.w4a|save");

  // The deletion is a change, so OK comes on; the selection went with the item, so Delete goes
  // off.
  dialog.Delete();
  EXPECT_EQ(dialog.list()->count(), 1);
  EXPECT_TRUE(dialog.button(d::kOk)->isEnabled());
  EXPECT_FALSE(dialog.button(d::kDelete)->isEnabled());

  // Deleting 01.w4a freed its name, so the added template takes it, yet it stands after 02.w4a in
  // the list.
  answers_ = {Samples().c};
  dialog.Add();
  ASSERT_EQ(dialog.list()->count(), 2);
  EXPECT_EQ(dialog.list()->item(1)->text(), "01.w4a");
  // The first 18 characters are the title and its bar; the pattern after them is not checked here.
  EXPECT_EQ(asked_.back().substr(0, 18), "Add Lumo-Template|");
  EXPECT_TRUE(messages_.empty());

  dialog.Send();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  auto stored = Storage();
  // The count comes first because operator[] would quietly add a missing name with empty contents.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored["01.w4a"], Contents(Samples().c));
  EXPECT_EQ(stored["02.w4a"], Contents(Samples().b));
}

// A failed send keeps the dialog and its copies; OK tries again, on a new connection when the
// old one broke; Cancel asks before it throws the changes away.
TEST_F(DownloadDialogTest, AFailedSendKeepsTheDialogAndOkTriesAgain) {
  // The first connection: six requests to connect, then begin, end, two writes (the second
  // refused); the retry's begin, then the connection drops before its end.
  StartPrinter({"--fail", "write:2", "--fail", "drop:11"});
  // The set as it was before any send; both failed sends below must leave exactly this.
  const auto before = Storage();
  std::vector<std::string> questions;
  // Stays false, so the question is answered with No. The hook refers to this local and to
  // `questions`, which are declared before the dialog and outlive it.
  bool discard = false;
  hooks_.ask = [&](QWidget*, const TransferMessage& m) {
    questions.push_back(m.text);
    return discard;
  };
  auto session = Session();
  DownloadDialog dialog(*session, hooks_);
  dialog.show();
  // Deleting 02.w4a and adding another template reuses that name, so the set to send is 01.w4a
  // with its old contents and 02.w4a with new ones.
  dialog.list()->item(1)->setSelected(true);
  dialog.Delete();
  answers_ = {Samples().c};
  dialog.Add();
  dialog.Send();
  ASSERT_EQ(messages_.size(), 1u);
  // The first write was accepted, but it only reached the staged set, which was never committed,
  // so the report says that none was sent.
  EXPECT_TRUE(
      messages_[0].starts_with("Not every file reached the printer.\nSent: none\nNot "
                               "sent: 01.w4a, 02.w4a\nThe printer still holds its old "
                               "templates.\nStudio KX: write 02.w4a"))
      << messages_[0];
  EXPECT_EQ(Storage(), before);
  EXPECT_TRUE(dialog.button(d::kOk)->isEnabled());

  dialog.reject();
  EXPECT_EQ(questions, std::vector<std::string>{
                           "The printer still holds its old templates. Discard your changes?"});
  EXPECT_TRUE(dialog.isVisible()) << "No keeps the dialog";

  // The first ten requests are used up, so this send's begin is the eleventh. The device does not
  // reconnect while a set is open, as the staged files went with the old connection.
  dialog.Send();  // the connection drops
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[1].find("lost"), std::string::npos) << messages_[1];
  EXPECT_EQ(Storage(), before);

  // The lost connection cleared the device's open set, so its next call may connect again and
  // begin from the start.
  dialog.Send();  // a new connection, and the set goes
  ASSERT_EQ(messages_.size(), 3u);
  EXPECT_EQ(messages_[2], "2 templates went to Studio KX.");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  auto stored = Storage();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored["01.w4a"], Contents(Samples().a));
  EXPECT_EQ(stored["02.w4a"], Contents(Samples().c));
  // The session's own copies outlast the successful send for as long as the session lives.
  EXPECT_TRUE(std::filesystem::exists(session->folder() + "/02.w4a"));
}

TEST_F(DownloadDialogTest, CancelAfterAFailedSendDiscardsWhenTheUserSaysSo) {
  StartPrinter({"--fail", "command:3"});
  int asked = 0;
  // Counts the question and answers Yes in one expression, as the count is above zero after the
  // first increment.
  hooks_.ask = [&](QWidget*, const TransferMessage&) { return ++asked > 0; };
  auto session = Session();
  {
    DownloadDialog untouched(*session, hooks_);
    untouched.show();
    untouched.reject();  // nothing failed: no question
    EXPECT_FALSE(untouched.isVisible());
  }
  DownloadDialog dialog(*session, hooks_);
  dialog.show();
  EXPECT_EQ(asked, 0);
  // A send gives three commands: the clearing, the end that closes it, and the last end, which
  // commits. The third is the one set to fail.
  dialog.Send();  // the commit is refused
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  dialog.reject();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DownloadDialogTest, ShowsTheFreeSpaceAndNamesItsWidgets) {
  StartPrinter();
  auto session = Session();
  DownloadDialog dialog(*session, hooks_);
  auto* label = dialog.findChild<QLabel*>(d::kFreeSpaceName);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->text().startsWith("Free on the printer: ")) << label->text().toStdString();
  // Kept to compare with the text after Delete, which must change although nothing has been sent.
  const QString before = label->text();
  dialog.list()->item(0)->setSelected(true);
  dialog.Delete();
  EXPECT_NE(label->text(), before) << "follows the deletions";
  // Each widget's object name is its number in decimal, which is how findChild reaches it.
  for (int number : {d::kList, d::kOk, d::kCancel, d::kAdd, d::kDelete, d::kSave})
    EXPECT_NE(dialog.findChild<QWidget*>(QString::number(number)), nullptr) << number;
}

TEST_F(DownloadDialogTest, TheCommandSaysWhenThePrinterCannotBeOpened) {
  StartPrinter();
  struct Case {
    // No value means the dialog was cancelled, while an empty name means OK without a printer to
    // choose; only the second calls for a message.
    std::optional<std::string> chosen;
    std::vector<std::string> messages;
  } cases[] = {
      {std::nullopt, {}},  // Cancel in Select Printer
      // Select Printer had nothing to offer: no connection is tried, the message says why.
      {"", {"Can't open a printer: no printer with a Vexa KX-R900 driver is installed."}},
      {"Elsewhere", {"Can't open  Elsewhere\nopen: no printer 'Elsewhere' in the printers"}},
  };
  for (const Case& c : cases) {
    // Cleared each round so that the count below belongs to this case alone.
    messages_.clear();
    hooks_.select_printer = [&](QWidget*, const std::vector<std::string>&) { return c.chosen; };
    EXPECT_FALSE(RunDownloadCommand(nullptr, hooks_));
    ASSERT_EQ(messages_.size(), c.messages.size());
    // Only the start is compared, because the device ends its text for an unknown printer with the
    // path of the settings file.
    for (size_t i = 0; i < c.messages.size(); ++i)
      EXPECT_TRUE(messages_[i].starts_with(c.messages[i])) << messages_[i];
  }
}

}  // namespace
}  // namespace lumo::test
