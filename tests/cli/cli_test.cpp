#include <gtest/gtest.h>

#include "fileformat/file_kind.h"
#include "imaging/picture_codec.h"
#include "tests/support/run_lumo.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using Outcome = test::LumoOutcome;
using test::RunLumo;

TEST(CliTest, HelpVersionAndUsageErrors) {
  Outcome help = RunLumo({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("picture-info FILE"), std::string::npos);
  Outcome version = RunLumo({"--version"});
  EXPECT_EQ(version.status, 0);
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
  for (const FileKind& kind : FileKindTable()) {
    if (kind.legacy) continue;
    EXPECT_NE(help.out.find(std::string(".") + kind.extension + " "), std::string::npos)
        << kind.extension;
  }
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
