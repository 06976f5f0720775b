/*
 * Runs the lumo command with argument lists and checks the exit status, standard output and
 * standard error that come back. One group of tests holds the help text against tables written
 * here, against FileKindTable() and against the manual page, so a change to options or kinds shows
 * up as a mismatch. The other group writes small pictures into a scratch folder and has
 * picture-info read them, first whole and then damaged, absent or wrongly named. Status 1 stands
 * for a command line that cannot be used and 2 for a file that cannot be read.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fileformat/file_kind.h"
#include "imaging/picture_codec.h"
#include "tests/support/run_lumo.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using Outcome = test::LumoOutcome;
using test::RunLumo;

// The same missing FILE gives 1 when picture-info stands alone but 0 when --help follows it, so
// help has to be answered before the operands are counted.
TEST(CliTest, HelpVersionAndUsageErrors) {
  Outcome help = RunLumo({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("picture-info FILE"), std::string::npos);
  Outcome version = RunLumo({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can match only at the very start, so a result of 0 means "starts with";
  // the other prefix checks use the same idiom.
  EXPECT_EQ(version.out.rfind("lumo ", 0), 0u);
  EXPECT_EQ(RunLumo({}).status, 1);
  EXPECT_EQ(RunLumo({"frobnicate"}).status, 1);
  EXPECT_EQ(RunLumo({"picture-info"}).status, 1);
  EXPECT_EQ(RunLumo({"picture-info", "--help"}).status, 0);
}

// Each command's help lists every option it takes; the tables come from the program's rules.
TEST(CliTest, EveryCommandsHelpListsItsOptions) {
  struct Case {
    const char* command;
    std::vector<std::string> mentions;
  } cases[] = {
      {"picture-info", {"Usage: lumo picture-info FILE", " 3  JPEG", " 7  TIFF"}},
      {"info", {"--json", "\"error\"", "\"reason\""}},
      {"thumbnail", {"--size N", "lumo.thumbnailer"}},
      {"make",
       {"--printer", "--paper", "--landscape", "--template", "--mask", "--watermark", "--gold",
        "--frame G:L,T,R,B", "--quality", "Frame coordinates", "right and\nbottom are exclusive",
        "1632 x 2448 .w4a  yes       yes  A-D", "1240 x 1844 .v5a  no        no   A\n",
        "1248 x 1836 .v1a"}},
      {"render", {"--zoom Z"}},
      {"convert", {"--rotate-180", "--jobs N"}},
      {"check", {"--json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Outcome help = RunLumo({c.command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: lumo ") + c.command, 0), 0u) << help.out;
    for (const std::string& text : c.mentions)
      EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
  }
  // The kinds table shows every kind a printer and paper makes.
  Outcome help = RunLumo({"--help"});
  // The search text is a dot, the extension and a space, so an extension that is merely the
  // beginning of a longer one does not count as listed. Legacy kinds are skipped and may be absent
  // from the table.
  for (const FileKind& kind : FileKindTable()) {
    if (kind.legacy) continue;
    EXPECT_NE(help.out.find(std::string(".") + kind.extension + " "), std::string::npos)
        << kind.extension;
  }
}

// The manual page documents every option each of its commands takes today.
TEST(CliTest, ManualPageKeepsUpWithTheOptions) {
  std::ifstream in(LUMO_MAN_PAGE);
  ASSERT_TRUE(in) << LUMO_MAN_PAGE;
  std::string man((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Manual page source writes a hyphen as a backslash and a hyphen. Turning each pair into a plain
  // hyphen lets "--jobs" be found as the help prints it; the loop ends because each replacement
  // removes one pair.
  for (std::size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
  std::istringstream commands(RunLumo({"--help"}).out);
  int documented = 0;
  for (std::string line; std::getline(commands, line);) {
    // A command line in the help is taken to be two spaces followed by a lower-case letter. The
    // size check comes first so that line[2] exists.
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || !std::islower(uint8_t(line[2])))
      continue;
    // The name runs from column 2 to the next space: in "  make OUT" that space is at 6, so 6 - 2
    // = 4 characters give "make".
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    // Commands without a .BI entry in the page are passed over rather than failed; the count at
    // the end keeps this from hiding a page that matches nothing.
    if (man.find(".BI \"" + name + " ") == std::string::npos) continue;
    ++documented;
    const std::string help = RunLumo({name, "--help"}).out;
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
      std::size_t end = at + 2;
      while (end < help.size() && (std::isalnum(uint8_t(help[end])) || help[end] == '-')) ++end;
      // A bare "--" with no letter, digit or hyphen after it is punctuation, not an option.
      if (end == at + 2) continue;
      const std::string option = help.substr(at, end - at);
      EXPECT_NE(man.find(option), std::string::npos) << name << " " << option;
    }
  }
  // Without this floor the test would pass with no comparison made whenever the help or the page
  // stopped matching the patterns above.
  EXPECT_GE(documented, 5) << "the command list or the page's layout changed";
}

TEST(CliTest, PictureInfoPrintsTypeSizeAndStoredDepth) {
  test::ScratchFolder scratch;
  struct Case {
    const char* name;
    PictureType type;
    int bits;
  } cases[] = {
      {"grey.bmp", PictureType::kBmp, 8},
      {"colour.jpg", PictureType::kJpeg, 24},
      {"grey.png", PictureType::kPng, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A width of 37 is not a multiple of four, so the BMP rows carry padding: 37 bytes of grey are
    // stored as 40.
    PlainPicture picture = test::MakePhotoLike(37, 21, c.bits);
    auto bytes = EncodePicture(c.type, picture.image(), 90);
    ASSERT_TRUE(bytes) << bytes.error();
    ASSERT_TRUE(WriteFileBytes(scratch.File(c.name), *bytes));
    Outcome info = RunLumo({"picture-info", scratch.File(c.name)});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, "type " + std::to_string(int(c.type)) + "\nwidth 37\nheight 21\nbits " +
                            std::to_string(c.bits) + "\n");
  }
}

TEST(CliTest, PictureInfoFailsWithAMessage) {
  test::ScratchFolder scratch;
  PlainPicture picture = test::MakePhotoLike(64, 64, 24);
  auto bytes = EncodePicture(PictureType::kJpeg, picture.image(), 90);
  ASSERT_TRUE(bytes) << bytes.error();
  // Half of the bytes keeps the JPEG's opening marker but loses its end. The same bytes are then
  // stored under a .txt name, so one case fails on content and another has an unsuitable name as
  // well.
  bytes->resize(bytes->size() / 2);
  ASSERT_TRUE(WriteFileBytes(scratch.File("cut.jpg"), *bytes));
  ASSERT_TRUE(WriteFileBytes(scratch.File("notes.txt"), *bytes));

  for (const std::string& path :
       {scratch.File("cut.jpg"), scratch.File("missing.png"), scratch.File("notes.txt")}) {
    SCOPED_TRACE(path);
    Outcome info = RunLumo({"picture-info", path});
    EXPECT_EQ(info.status, 2);
    EXPECT_TRUE(info.out.empty());
    EXPECT_NE(info.err.find(path), std::string::npos) << info.err;
  }
}

}  // namespace
}  // namespace lumo
