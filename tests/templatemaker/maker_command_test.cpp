// lumo maker: the regions it prints, the pictures it writes from photos dropped by number, and
// its exit codes for usage errors (1) and failures (2).

#include <gtest/gtest.h>

#include "imaging/picture_codec.h"
#include "tests/support/run_lumo.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::RunLumo;

class MakerCommandTest : public ::testing::Test {
 protected:
  // Writes a 64 x 48 picture of a single level, in the format its name asks for. Because the photo
  // is flat, a pixel inside a region tells which photo landed there, however it was scaled.
  std::string Photo(const std::string& name, uint8_t level) {
    PlainPicture picture = test::MakePicture(64, 48, 24, [level](int, int, int) { return level; });
    auto bytes = EncodePicture(PictureTypeFromName(name), picture.image(), 95);
    EXPECT_TRUE(bytes);
    const std::string path = scratch_.File(name);
    EXPECT_TRUE(WriteFileBytes(path, *bytes));
    return path;
  }
  test::ScratchFolder scratch_;
};

TEST_F(MakerCommandTest, RegionsArePrintedOnePerLineFromOne) {
  const auto run = RunLumo({"maker", "--paper", "2", "--landscape", "--regions"});
  ASSERT_EQ(run.status, 0) << run.err;
  // A line holds the region number, then left, top, right and bottom: region 1 is 2320 - 1796 =
  // 524 wide and 423 - 65 = 358 high.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "1 1796,65,2320,423");
  EXPECT_NE(run.out.find("\n10 110,1229,634,1587\n"), std::string::npos) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 10);
}

TEST_F(MakerCommandTest, PhotosAndMasksInTheOrderGivenMakeBothPictures) {
  const std::string first = Photo("first.bmp", 30), second = Photo("second.bmp", 220);
  const std::string mask = Photo("mask.bmp", 140);
  // BMP and PNG keep these levels exactly, so the checks below can ask for equality.
  const std::string t = scratch_.File("t.bmp"), m = scratch_.File("m.png");
  // A second photo on region 16 replaces the first; region 1 gets only a mask.
  const auto run =
      RunLumo({"maker", "--paper", "3", "--photo", "16:" + first, "--mask", "1:" + mask, "--photo",
               "16:" + second, "--template-out", t, "--mask-out", m});
  ASSERT_EQ(run.status, 0) << run.err;
  // The template is read at 24 bits and the mask at 8, so column x starts at byte 3 * x in one and
  // at x in the other.
  auto picture = DecodePictureFile(t, 24);
  auto levels = DecodePictureFile(m, 8);
  ASSERT_TRUE(picture && levels);
  const RasterImage& p = picture->picture.image();
  const RasterImage& l = levels->picture.image();
  EXPECT_EQ(p.width, 1632);
  EXPECT_EQ(p.height, 2324);
  // Pixel (1400, 1900) lies inside the region, as 1229 <= 1400 < 1587 and 1690 <= 1900 < 2214; 220
  // is the second photo's level, and 30 would be the first's.
  EXPECT_EQ(p.Row(1900)[3 * 1400], 220);  // region 16: (1229, 1690, 1587, 2214)
  EXPECT_EQ(p.Row(200)[3 * 200], 255);    // region 1 has no picture
  EXPECT_EQ(l.Row(200)[200], 140);
  EXPECT_EQ(l.Row(1900)[1400], 0);
}

// One command line with the exit status and a piece of the error text it must give. The words OUT
// and PHOTO in args are placeholders that the test replaces with real paths.
struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* says;
};

class MakerFailureTest : public MakerCommandTest,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MakerFailureTest, ExitsWithTheCodeAndSaysWhy) {
  const FailureCase& c = GetParam();
  std::vector<std::string> args = {"maker"};
  // The scratch paths exist only once the fixture does, so they are filled in here. Only a whole
  // argument is replaced: "11:PHOTO" stays as written and names no photo made here, so its region
  // number has to be reported ahead of the missing file.
  for (const std::string& a : c.args)
    args.push_back(a == "OUT" ? scratch_.File("out.bmp") : a == "PHOTO" ? Photo("p.bmp", 9) : a);
  const auto run = RunLumo(args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  // A failed run must leave no output file behind.
  EXPECT_FALSE(std::filesystem::exists(scratch_.File("out.bmp")));
}

// The name field becomes part of the gtest test name, so it is limited to letters, digits and
// underscores and must differ between cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakerFailureTest,
    ::testing::Values(
        FailureCase{"NoPaper", {"--regions"}, 1, "--paper is needed"},
        FailureCase{"PaperOutOfRange", {"--paper", "4", "--regions"}, 1, "--paper must be 0-3"},
        FailureCase{"NothingToDo", {"--paper", "0"}, 1, "nothing to do"},
        FailureCase{
            "DropWithoutRegion", {"--paper", "0", "--photo", "PHOTO", "--regions"}, 1, "K:FILE"},
        FailureCase{"UnknownOption", {"--paper", "0", "--zoom", "2"}, 1, "unknown argument"},
        FailureCase{"RegionOutOfRange",
                    {"--paper", "2", "--photo", "11:PHOTO", "--template-out", "OUT"},
                    2,
                    "region 11 is out of range"},
        FailureCase{"RegionZero",
                    {"--paper", "0", "--mask", "0:PHOTO", "--template-out", "OUT"},
                    2,
                    "region 0 is out of range"},
        FailureCase{
            "UnreadablePhoto",
            {"--paper", "1", "--photo", "1:/nonexistent/photo.jpg", "--template-out", "OUT"},
            2,
            "/nonexistent/photo.jpg: cannot be read"},
        FailureCase{"NoFormatInTheName",
                    {"--paper", "1", "--template-out", "/tmp/picture.template"},
                    2,
                    "gives no picture format"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace lumo
