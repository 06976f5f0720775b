/*
 * Runs the lumo command line through RunLumo on page-layout files and checks exit status, standard
 * output and standard error. The inputs come from the fixture: Picture writes PNG files for make
 * to read, while PageFile encodes a layout file with the engine directly, so a test can have a
 * page size or name that make is not asked for. What one command writes is the input of the next,
 * so make has to succeed before info, render or check says anything useful.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/picture_codec.h"
#include "pagelayout/engine/vpg_file.h"
#include "tests/pagelayout/page_fixture.h"
#include "tests/support/run_lumo.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::RunLumo;

class PageLayoutCliTest : public ::testing::Test {
 protected:
  // A failed step is recorded with EXPECT because ASSERT needs a function returning void. The path
  // is returned even then, so the command under test fails as well, on a file that was not
  // written.
  std::string Picture(const std::string& name, int width, int height, int bits) {
    PlainPicture picture = test::MakePhotoLike(width, height, bits);
    auto bytes = EncodePicture(PictureType::kPng, picture.image(), 90);
    EXPECT_TRUE(bytes) << bytes.error();
    if (bytes) {
      EXPECT_TRUE(WriteFileBytes(scratch_.File(name), *bytes));
    }
    return scratch_.File(name);
  }
  // A layout file as the engine writes it, of any size and name.
  std::string PageFile(const std::string& file, int32_t height, int32_t width, const char* name) {
    // The height comes before the width here, the reverse of Picture. The name goes into the
    // record apart from the file name, so the two can differ.
    test::TestPage page(height, width, {{10, 10, {{0, 0}}}}, name);
    Result<std::vector<uint8_t>> bytes = vpg::EncodePage(page.record);
    EXPECT_TRUE(bytes) << bytes.error();
    if (bytes) {
      EXPECT_TRUE(WriteFileBytes(scratch_.File(file), *bytes));
    }
    return scratch_.File(file);
  }
  test::ScratchFolder scratch_;
};

TEST_F(PageLayoutCliTest, MakeInfoAndRenderOfAPageLayoutFile) {
  const std::string out = scratch_.File("Spring.Set.vpg");
  // The pictures are 600 x 400, yet info must report both at the page's 2434 x 1844, so make
  // scales them. A frame is given as group:left,top,right,bottom; A:10,20,310,420 is 300 x 400 at
  // 10,20.
  test::LumoOutcome made =
      RunLumo({"make", out, "--printer", "3", "--paper", "2", "--landscape", "--template",
               Picture("t.png", 600, 400, 24), "--mask", Picture("m.png", 600, 400, 8), "--frame",
               "A:10,20,310,420", "--frame", "A:400,20,700,420", "--frame", "B:30,500,230,800"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "Save the file succefully!\n");

  test::LumoOutcome info = RunLumo({"info", out, "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  // The name keeps its inner dot, as just the last extension is dropped from Spring.Set.vpg.
  // Letters A and B come back as groups 1 and 2.
  EXPECT_EQ(info.out,
            "{\"kind\": \"vpg\", \"printer\": 3, \"paper\": 2, \"orientation\": 2, \"name\": "
            "\"Spring.Set\", \"paper_code\": 9, \"page\": {\"width\": 2434, \"height\": 1844}, "
            "\"frame_count\": 3, \"group_count\": 2, \"groups\": [{\"frame_count\": 2, \"width\": "
            "300, \"height\": 400, \"positions\": [[10, 20], [400, 20]]}, {\"frame_count\": 1, "
            "\"width\": 200, \"height\": 300, \"positions\": [[30, 500]]}], \"template\": "
            "{\"width\": 2434, \"height\": 1844, \"bits\": 24}, \"mask\": {\"width\": 2434, "
            "\"height\": 1844, \"bits\": 8}, \"frames\": [{\"left\": 10, \"top\": 20, \"right\": "
            "310, \"bottom\": 420, \"group\": 1}, {\"left\": 400, \"top\": 20, \"right\": 700, "
            "\"bottom\": 420, \"group\": 1}, {\"left\": 30, \"top\": 500, \"right\": 230, "
            "\"bottom\": 800, \"group\": 2}]}\n");

  const std::string view = scratch_.File("view.png");
  test::LumoOutcome rendered = RunLumo({"render", out, view, "--zoom", "0.25"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  Result<PictureInfo> picture = ReadPictureInfo(view);
  ASSERT_TRUE(picture) << picture.error();
  // A quarter of 2434 x 1844 is 608.5 x 461, and the half pixel is dropped.
  EXPECT_EQ(picture->width, 608);
  EXPECT_EQ(picture->height, 461);
}

// A page-layout file is checked as the desktop program checks its document; one that cannot be
// read says why.
TEST_F(PageLayoutCliTest, CheckReadsPageLayoutFiles) {
  // The hole, where the mask is 0, lies in the left half of the picture. The frame made below
  // starts at x 800 on a page 1244 wide, in the right half, so hole and frame miss each other and
  // check must report both.
  PlainPicture mask = test::MakePicture(600, 400, 8, [](int x, int y, int) {
    return uint8_t(x >= 100 && x < 300 && y >= 100 && y < 300 ? 0 : 255);
  });
  auto mask_bytes = EncodePicture(PictureType::kPng, mask.image(), 90);
  ASSERT_TRUE(mask_bytes) << mask_bytes.error();
  ASSERT_TRUE(WriteFileBytes(scratch_.File("hole.png"), *mask_bytes));
  const std::string out = scratch_.File("Hole.vpg");
  test::LumoOutcome made = RunLumo({"make", out, "--printer", "3", "--paper", "0", "--template",
                                    Picture("t.png", 600, 400, 24), "--mask",
                                    scratch_.File("hole.png"), "--frame", "A:800,1200,1000,1400"});
  ASSERT_EQ(made.status, 0) << made.err;
  test::LumoOutcome checked = RunLumo({"check", out, "--json"});
  // Status 3 means the file was read and findings were reported; the unreadable file below gives 2
  // instead.
  EXPECT_EQ(checked.status, 3) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("\"code\": \"hole-without-frame\""), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("\"code\": \"frame-without-hole\""), std::string::npos) << checked.out;

  const std::string broken = scratch_.File("Broken.vpg");
  ASSERT_TRUE(WriteFileBytes(broken, std::vector<uint8_t>{'L', 'V', 'P', 'G'}));
  test::LumoOutcome refused = RunLumo({"check", broken});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("lumo check: " + broken + ": "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("OpenLayoutFile Failed"), std::string::npos) << refused.err;
}

TEST_F(PageLayoutCliTest, RefusalsSayWhy) {
  const std::string t = Picture("t.png", 60, 40, 24), m = Picture("m.png", 60, 40, 8);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // No paper of the printer measures 1000 x 1000, so info, render and check must all refuse this
  // file although the engine encoded it.
  const std::string square = PageFile("Square.vpg", 1000, 1000, "Square");
  // Each text is searched for anywhere in standard error, so it may be just a part of the message.
  // In the second case a B frame stands between the two A frames: the size is compared within the
  // group, 50 x 50 against the 40 x 40 of the first A frame, not with the frame before.
  const Case cases[] = {
      // The missing folder is the cause the bridge's message stands for.
      {{"make", scratch_.File("none/x.vpg"), "--printer", "3", "--paper", "0", "--template", t,
        "--mask", m, "--frame", "A:0,0,40,40"},
       2,
       "lumo make: LumoTo720MPagelayout: CreatePage Failed\nlumo make: " +
           scratch_.File("none/x.vpg") + ": the folder " + scratch_.File("none") +
           " does not exist\n"},
      // The file keeps one frame size a group.
      {{"make", scratch_.File("y.vpg"), "--printer", "3", "--paper", "0", "--template", t, "--mask",
        m, "--frame", "A:0,0,40,40", "--frame", "B:50,50,90,90", "--frame", "A:100,100,150,150"},
       1,
       "lumo make: photo frame 100,100,150,150 of group A is 50 x 50; the frames of group A are "
       "40 x 40"},
      {{"info", square, "--json"},
       2,
       "lumo info: LumoTo720MPagelayout: OpenLayoutFile Failed: the page is 1000 x 1000 pixels"},
      {{"render", square, scratch_.File("v.png")}, 2, "OpenLayoutFile Failed: the page is 1000"},
      {{"check", square}, 2, "OpenLayoutFile Failed: the page is 1000"},
      {{"info", scratch_.File("missing.VPG")}, 2, "OpenLayoutFile Failed"},
      {{"render", scratch_.File("missing.vpg"), scratch_.File("v.png")},
       2,
       "OpenLayoutFile Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    test::LumoOutcome o = RunLumo(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // check sums up on standard output; the others print nothing there.
    if (c.args[0] != "check") {
      EXPECT_TRUE(o.out.empty()) << o.out;
    }
  }
  // The frame sizes are refused before anything is written, so no file may be left behind.
  EXPECT_FALSE(std::filesystem::exists(scratch_.File("y.vpg")));
}

// A name cut inside a letter by an older writer is shown with U+FFFD in its place.
TEST_F(PageLayoutCliTest, InfoPrintsValidTextForANameWithBrokenLetters) {
  // 0xC3 opens a two-byte letter whose second byte is absent. The page is 1244 x 1840, a size the
  // printer has, so the name is the one odd thing about the file.
  const std::string path = PageFile("Broken.vpg", 1840, 1244, "Caf\xC3");
  test::LumoOutcome info = RunLumo({"info", path, "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"name\": \"Caf\xEF\xBF\xBD\""), std::string::npos) << info.out;
  test::LumoOutcome text = RunLumo({"info", path});
  EXPECT_NE(text.out.find("name Caf\xEF\xBF\xBD\n"), std::string::npos) << text.out;
}

}  // namespace
}  // namespace lumo
