// Which printers Select Printer lists, and the settings file they come from.

#include <fstream>

#include "settings/ini_settings_store.h"
#include "tests/support/test_support.h"
#include "transfer/printers.h"
#include "transfer/protocol/printer_entries.h"

namespace lumo::test {
namespace {

// The driver has to begin with the model name, in any case: "vexa kx-r900 Plus" is kept, while
// "Vexa KX-R90" is one character short.
TEST(SelectPrinterList, KeepsTheKxR900DriversOfLocalPrintersInOrder) {
  const std::vector<InstalledPrinter> printers = {
      {"Office", "HP LaserJet", false}, {"Studio", "Vexa KX-R900", false},
      {"Short", "Vexa KX-R90", false},  {"Plus", "vexa kx-r900 Plus", false},
      {"Remote", "Vexa KX-R900", true}, {"Empty", "", false},
  };
  EXPECT_EQ(SelectablePrinterNames(printers), (std::vector<std::string>{"Studio", "Plus"}));
  // With 5 as the second argument the remote printer is listed too, at its place in the input
  // order.
  EXPECT_EQ(SelectablePrinterNames(printers, 5),
            (std::vector<std::string>{"Studio", "Plus", "Remote"}));
  EXPECT_TRUE(SelectablePrinterNames({}).empty());
}

TEST(SelectPrinterList, SettingsPrintersFollowTheCupsOnes) {
  ScratchFolder folder;
  const std::string path = folder.File("settings.conf");
  // As QSettings writes an array, quoting and escaping included.
  std::ofstream(path) << "[General]\nTemporaryPath=/tmp\n\n[Printers]\n"
                         "1\\driver=Vexa KX-R900\n"
                         "1\\name=\"Studio, \\\"A\\\" Printer\"\n"
                         "1\\socket=/run/a b/sim.sock\n"
                         "1\\timeout=750\n"
                         "2\\driver=Vexa KX-R900\n"
                         "2\\name=St\\xfc\\x64io\n"
                         "3\\driver=Vexa KX-R900\n"
                         "size=3\n";
  IniSettingsStore settings(path);
  ASSERT_TRUE(settings.Available());
  EXPECT_EQ(settings.ReadString("TemporaryPath"), "/tmp");
  auto entries = printer::ReadPrinterEntries(settings);
  // The file announces three entries, but the third has a driver and no name.
  ASSERT_EQ(entries.size(), 2u) << "the entry without a name is passed over";
  EXPECT_EQ(entries[0].name, "Studio, \"A\" Printer");
  EXPECT_EQ(entries[0].socket, "/run/a b/sim.sock");
  EXPECT_EQ(entries[0].timeout_ms, 750);
  // In the file the d is written as \x64, because a plain d after \xfc would be read as one more
  // hex digit. The C++ literal is split for the same reason. The ü comes out as the two UTF-8
  // bytes c3 bc.
  EXPECT_EQ(entries[1].name,
            "St\xc3\xbc"
            "dio");
  // The second entry has no timeout key and gets the default.
  EXPECT_EQ(entries[1].timeout_ms, printer::kDefaultTimeoutMs);
  // Names are compared without regard to case but as a whole, so the beginning "Studio" finds
  // nothing.
  EXPECT_TRUE(printer::FindPrinterEntry(entries, "studio, \"a\" printer"));
  EXPECT_FALSE(printer::FindPrinterEntry(entries, "Studio"));

  const std::vector<InstalledPrinter> cups = {{"Queue", "Vexa KX-R900", false}};
  EXPECT_EQ(SelectablePrinterNames(InstalledPrinters(cups, &settings)),
            (std::vector<std::string>{"Queue", "Studio, \"A\" Printer",
                                      "St\xc3\xbc"
                                      "dio"}));
  // A file that does not exist gives an empty list, not an error.
  IniSettingsStore missing(folder.File("none.conf"));
  EXPECT_FALSE(missing.Available());
  EXPECT_TRUE(printer::ReadPrinterEntries(missing).empty());
}

// Hex escapes are code points and come out as UTF-8, so \x20ac becomes three bytes. Malformed
// input is kept as far as possible: a lone backslash at the end stays, and \x without hex digits
// loses just the backslash.
TEST(SettingsFile, UnescapesWhatQSettingsEscapes) {
  struct {
    const char* stored;
    const char* value;
  } cases[] = {{"plain", "plain"},     {"a\\\\b", "a\\b"},   {"q\\\"q", "q\"q"},
               {"t\\tn\\n", "t\tn\n"}, {"\\x41\\x3b", "A;"}, {"\\x20ac", "\xe2\x82\xac"},
               {"end\\", "end\\"},     {"\\xzz", "xzz"}};
  for (const auto& c : cases) EXPECT_EQ(UnescapeSettingsValue(c.stored), c.value) << c.stored;
}

TEST(SettingsFile, FollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied before the first setenv, which may invalidate the pointer. After that, saved is tested
  // for null but not read.
  const std::string keep = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(SettingsFilePath(), "/cfg/Vexa/Nalo Maruvel Deluxe.conf");
  ::setenv("XDG_CONFIG_HOME", "", 1);
  // An empty variable counts as unset, and the path falls back to .config under HOME, which has to
  // be set for this test.
  EXPECT_EQ(SettingsFilePath(),
            std::string(std::getenv("HOME")) + "/.config/Vexa/Nalo Maruvel Deluxe.conf");
  if (saved)
    ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace lumo::test
