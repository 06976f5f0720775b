// lumo printers and lumo transfer against the real emulator.

#include <filesystem>

#include "tests/support/run_lumo.h"
#include "tests/transfer/printer_sim_fixture.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

using TransferCommandTest = PrinterSimTest;

// No emulator is started: the list comes from the settings, without a connection to the printers.
// "Other" is left out because its driver is not a KX-R900.
TEST_F(TransferCommandTest, PrintersListsTheRegisteredKxR900Printers) {
  RegisterPrinters({{"Studio KX", "Vexa KX-R900", socket_path()},
                    {"Other", "Vexa KX-R90", socket_path()},
                    {"Plus", "vexa kx-r900 Plus", socket_path()}});
  LumoOutcome listed = RunLumo({"printers"});
  EXPECT_EQ(listed.status, 0);
  // CUPS printers of this machine come first; ours end the list.
  EXPECT_TRUE(listed.out.ends_with("Studio KX\nPlus\n")) << listed.out;
}

TEST_F(TransferCommandTest, ARunListsChangesSavesAndSends) {
  Store("01.w4a", Samples().a);
  Store("05.w4a", Samples().b);
  StartPrinter();
  const std::string saved = scratch_.File("saved.w4a");
  // The printer holds 01 and 05, so the added file becomes the third item, 03.w4a. Deleting 01.w4a
  // leaves 03 and 05, and the send numbers them afresh from 01: the added template arrives as
  // 01.w4a and the old 05.w4a as 02.w4a.
  LumoOutcome run = RunLumo({"transfer", kSimPrinter, "--add", Samples().c, "--delete", "01.w4a",
                             "--save", "05.w4a=" + saved, "--send"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string a = std::to_string(fs::file_size(Samples().a));
  const std::string b = std::to_string(fs::file_size(Samples().b));
  // Compares the beginning alone, because the amount of free space that ends the output is not
  // fixed here.
  EXPECT_TRUE(run.out.starts_with("1 01.w4a " + a + "\n2 05.w4a " + b + "\nadded 03.w4a\n" +
                                  "deleted 01.w4a\nsaved 05.w4a to " + saved + "\n" +
                                  "sent 03.w4a as 01.w4a\nsent 05.w4a as 02.w4a\nfree "))
      << run.out;
  EXPECT_EQ(Contents(saved), Contents(Samples().b));
  auto stored = Storage();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored["01.w4a"], Contents(Samples().c));
  EXPECT_EQ(stored["02.w4a"], Contents(Samples().b));
}

// Adding and deleting change the program's own list. The run counts as a success although the
// storage stays untouched.
TEST_F(TransferCommandTest, WithoutSendNothingReachesThePrinter) {
  Store("01.w4a", Samples().a);
  StartPrinter();
  const auto before = Storage();
  LumoOutcome run = RunLumo({"transfer", kSimPrinter, "--add", Samples().b, "--delete", "01.w4a"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Storage(), before);
}

TEST_F(TransferCommandTest, FailuresAndUsageErrors) {
  StartPrinter({"--fail", "write"});
  // Gives the plain --send case a file to write, so that the failing write rule has something to
  // act on.
  Store("01.w4a", Samples().a);
  // Status 1 stands for a command line that cannot be understood, 2 for a run that was understood
  // and then failed. The texts are looked for in the error output.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"transfer"}, 1, "Usage"},
      {{"transfer", kSimPrinter, "--save", "01.w4a"}, 1, "NAME=PATH"},
      {{"transfer", kSimPrinter, "--bogus"}, 1, "unknown option"},
      {{"transfer", kSimPrinter, "--add"}, 1, "needs a value"},
      {{"transfer", "Nobody"}, 2, "Can't open  Nobody"},
      {{"transfer", kSimPrinter, "--add", "/no/such.w4a"}, 2, "Can't open the file !"},
      {{"transfer", kSimPrinter, "--delete", "09.w4a"}, 2, "no item 09.w4a"},
      {{"transfer", kSimPrinter, "--send"}, 2, "Not every file reached the printer."},
      {{"transfer", kSimPrinter, "--add", Samples().other_kind, "--send"},
       2,
       "d.v5a: a template for the Vexa P810T/P818T; this printer takes KX-R900 templates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    LumoOutcome run = RunLumo(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

// A refused command fails the send, says so on lines that all carry the prefix, and the printer
// keeps its old set.
TEST_F(TransferCommandTest, ARefusedCommandFailsTheSendAndKeepsTheOldSet) {
  Store("01.w4a", Samples().a);
  Store("02.w4a", Samples().b);
  // Refuses a different command on each pass. Every pass must fail, so a send has to get as far as
  // a third command; the storage is unchanged after each, which lets the next pass start from the
  // same two files.
  for (const char* rule : {"command:1", "command:2", "command:3"}) {
    SCOPED_TRACE(rule);
    StartPrinter({"--fail", rule});
    const auto before = Storage();
    LumoOutcome run = RunLumo({"transfer", kSimPrinter, "--delete", "01.w4a", "--send"});
    EXPECT_EQ(run.status, 2);
    // No file may be reported as sent, not even one written before the refusal, since the set as a
    // whole did not arrive.
    EXPECT_EQ(run.out.find("sent "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Not every file reached the printer."), std::string::npos) << run.err;
    EXPECT_EQ(Storage(), before);
    // Steps from line start to line start; 15 is the length of the prefix, including its final
    // space.
    for (size_t at = 0; at < run.err.size(); at = run.err.find('\n', at) + 1) {
      EXPECT_EQ(run.err.compare(at, 15, "lumo transfer: "), 0) << run.err.substr(at);
      // Ends the walk on a last line without a newline. Otherwise find would return npos, adding 1
      // would give 0, and the loop would begin again at the first line.
      if (run.err.find('\n', at) == std::string::npos) break;
    }
  }
}

}  // namespace
}  // namespace lumo::test
