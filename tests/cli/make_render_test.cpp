/*
 * Makes templates with lumo make from generated pictures, then opens them through OpenTemplate or
 * draws them with lumo render to see that the options arrived in the file. Refused commands are
 * checked for status, message and the absence of an output file. The fixture's helpers write the
 * input pictures into a scratch folder that belongs to one test, so inputs, outputs and leftovers
 * can be looked for in the same place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "editor/open_template.h"
#include "imaging/picture_codec.h"
#include "tests/support/run_lumo.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::RunLumo;
using Outcome = test::LumoOutcome;

class MakeRenderTest : public ::testing::Test {
 protected:
  // The file name's extension picks the encoding, so "t.jpg" and "m.png" also exercise different
  // readers. Failures are reported with EXPECT because a gtest ASSERT cannot be used in a function
  // that returns a value; the if keeps a failed result from being dereferenced.
  std::string Picture(const std::string& name, int width, int height, int bits) {
    const std::string path = scratch_.File(name);
    PlainPicture picture = test::MakePhotoLike(width, height, bits);
    auto bytes = EncodePicture(PictureTypeFromName(name), picture.image(), 90);
    EXPECT_TRUE(bytes) << bytes.error();
    if (bytes) {
      EXPECT_TRUE(WriteFileBytes(path, *bytes));
    }
    return path;
  }
  // Noise that no encoder can shrink, at the page size.
  std::string Noise(const std::string& name, int width, int height, int bits) {
    // The fixed seed gives the same bytes on each run, so the file sizes that the limit test
    // depends on do not vary.
    std::mt19937 rng(5);
    PlainPicture picture =
        test::MakePicture(width, height, bits, [&](int, int, int) { return uint8_t(rng()); });
    auto bytes = EncodePicture(PictureTypeFromName(name), picture.image(), 90);
    EXPECT_TRUE(bytes);
    if (bytes) {
      EXPECT_TRUE(WriteFileBytes(scratch_.File(name), *bytes));
    }
    return scratch_.File(name);
  }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

  test::ScratchFolder scratch_;
};

TEST_F(MakeRenderTest, MakesATemplateThatOpensAndRenders) {
  const std::string out = scratch_.File("made.w4a");
  Outcome made = RunLumo({"make", out, "--printer", "0", "--paper", "0", "--template",
                          Picture("t.jpg", 400, 600, 24), "--mask", Picture("m.png", 400, 600, 8),
                          "--watermark", Picture("w.bmp", 50, 40, 8), "--frame",
                          "A:100,100,700,900", "--frame", "b:800,1000,1500,2000"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "Save the file succefully!\n");
  OpenTemplateOutcome opened = OpenTemplate(out);
  ASSERT_TRUE(opened.ok()) << opened.detail;
  EXPECT_EQ(opened.opened->flags, 1);
  ASSERT_EQ(opened.opened->frames.size(), 2u);
  // The group letter was given in lower case as "b" and is stored as 2. The four coordinates come
  // back exactly as typed, in the order left, top, right, bottom.
  EXPECT_EQ(opened.opened->frames[1], (FrameRecord{800, 1000, 1500, 2000, 2, 0}));

  const std::string view = scratch_.File("view.png");
  Outcome rendered = RunLumo({"render", out, view, "--zoom", "0.25"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  auto info = ReadPictureInfo(view);
  ASSERT_TRUE(info) << info.error();
  // The zoom scales the 1632 x 2448 page: 1632 * 0.25 = 408 and 2448 * 0.25 = 612.
  EXPECT_EQ(info->width, 408);
  EXPECT_EQ(info->height, 612);
  // The group-A frame is drawn in red over the template.
  auto picture = DecodePictureFile(view, 24);
  ASSERT_TRUE(picture);
  // At a quarter size the frame's left edge moves from 100 to 25, and its height from 100..900 to
  // 25..225. Column 25 of row 50 is therefore on the left edge line, away from the corners. A
  // pixel takes 3 bytes in the order blue, green, red, so 0, 0, 255 is red.
  const uint8_t* pixel = picture->picture.Row(50) + 3 * 25;
  EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}), (std::vector<int>{0, 0, 255}));
}

TEST_F(MakeRenderTest, StickerPresetsComeWithTheNewDocument) {
  // No --frame is passed, so the 16 frames found in the opened file come from the paper choice
  // alone.
  const std::string out = scratch_.File("stickers.w4d");
  Outcome made = RunLumo({"make", out, "--printer", "0", "--paper", "3", "--template",
                          Picture("t.bmp", 160, 232, 24), "--mask", Picture("m.bmp", 160, 232, 8)});
  ASSERT_EQ(made.status, 0) << made.err;
  OpenTemplateOutcome opened = OpenTemplate(out);
  ASSERT_TRUE(opened.ok()) << opened.detail;
  ASSERT_EQ(opened.opened->frames.size(), 16u);
  EXPECT_EQ(opened.opened->frames.back(), (FrameRecord{1230, 1690, 1586, 2214, 1, 0}));
}

TEST_F(MakeRenderTest, RefusalsCarryTheProgramsMessages) {
  // These two pictures are good ones, so a case that passes them fails for what it leaves out or
  // gets wrong elsewhere, such as the missing photo group.
  const std::string t = Picture("t.jpg", 40, 60, 24);
  const std::string m = Picture("m.png", 40, 60, 8);
  const std::string out = scratch_.File("x.w4a");
  // Status 1 covers options that contradict each other or lie out of range, and 2 covers documents
  // that are incomplete or cannot be opened. The render cases with a .gif target or a zoom of 0
  // name a template that does not exist and still expect 1, so options are judged before the
  // template is opened.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"make", out, "--printer", "0", "--paper", "0", "--template", t},
       2,
       "Please input Mask, than save file"},
      {{"make", out, "--printer", "0", "--paper", "0", "--template", t, "--mask", m},
       2,
       "Please set up more than one Photo Group before you saving the file."},
      {{"make", out, "--printer", "0", "--paper", "0", "--template", scratch_.File("none.jpg")},
       2,
       "none.jpg: cannot open: No such file or directory"},
      {{"make", scratch_.File("x.vpg"), "--printer", "3", "--paper", "0"},
       2,
       "Please input Template and Mask, than save the file"},
      {{"make", scratch_.File("x.w4a"), "--printer", "3", "--paper", "0"}, 1, ".vpg page-layout"},
      {{"make", out, "--printer", "1", "--paper", "0"}, 1, ".v5a files"},
      {{"make", out, "--printer", "2", "--paper", "1"}, 1, "paper 0 only"},
      {{"make", out, "--printer", "0"}, 1, "--paper"},
      {{"make", out, "--printer", "0", "--paper", "0", "--frame", "E:0,0,10,10"}, 1, "--frame"},
      {{"make", out, "--printer", "0", "--paper", "0", "--frame", "A:0,0,10"}, 1, "--frame"},
      {{"make", out, "--printer", "0", "--paper", "0", "--quality", "0"}, 1, "--quality"},
      {{"render", scratch_.File("none.w4a"), scratch_.File("v.png")}, 2, "Can't open the file !"},
      {{"render", out, scratch_.File("v.gif")}, 1, ".png, .bmp or .jpg"},
      {{"render", out, scratch_.File("v.png"), "--zoom", "0"}, 1, "--zoom"},
      {{"render", scratch_.File("p.vpg"), scratch_.File("v.png")}, 2, "OpenLayoutFile Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Outcome o = RunLumo(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // The path is shared by most cases and never written beforehand, so a file here could only
    // come from a command that should have been refused.
    EXPECT_FALSE(Exists(out));
  }
  // A refused file: the program's message, then the file and the reason, once, every line with
  // the command's prefix.
  const std::string none = scratch_.File("none.w4a");
  // The whole of standard error is compared here, where the table only looks for a fragment; a
  // repeated reason or a line without the prefix would fail.
  EXPECT_EQ(RunLumo({"render", none, scratch_.File("v.png")}).err,
            "lumo render: Can't open the file !\nlumo render: " + none +
                ": cannot open: No such file or directory\n");
}

TEST_F(MakeRenderTest, OverTheSizeLimitNothingIsLeftUnlessALowerQualityIsAsked) {
  // Page-sized noise holds 1632 * 2448 * 3 = 11,985,408 bytes in the template and 3,995,136 in the
  // mask, which stays above the limit at the quality used when none is given.
  const std::string t = Noise("t.bmp", 1632, 2448, 24);
  const std::string m = Noise("m.bmp", 1632, 2448, 8);
  const std::string out = scratch_.File("big.w4a");
  // Quality is left out on purpose: the message must name the default of 75, and the second run
  // adds --quality to these same arguments.
  const std::vector<std::string> args = {"make",    out, "--printer",  "0",
                                         "--paper", "0", "--template", t,
                                         "--mask",  m,   "--frame",    "A:0,0,40,40"};
  Outcome too_big = RunLumo(args);
  EXPECT_EQ(too_big.status, 2);
  EXPECT_NE(too_big.err.find("lumo make: Save the file error!\nlumo make: " + out +
                             ": at quality 75, the file would be "),
            std::string::npos)
      << too_big.err;
  EXPECT_NE(too_big.err.find("; a lower --quality makes it smaller\n"), std::string::npos)
      << too_big.err;
  EXPECT_FALSE(Exists(out));
  // Only the two inputs may remain. Walking the folder also catches a partly written file under a
  // name the test does not know.
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
    EXPECT_TRUE(entry.path() == t || entry.path() == m) << "left behind: " << entry.path();

  std::vector<std::string> lower = args;
  lower.insert(lower.end(), {"--quality", "20"});
  Outcome fits = RunLumo(lower);
  ASSERT_EQ(fits.status, 0) << fits.err;
  // 4194304 bytes is 4 MiB; a file of exactly that size is still accepted.
  EXPECT_LE(std::filesystem::file_size(out), 4194304u);
}

}  // namespace
}  // namespace lumo
