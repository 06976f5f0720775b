// Templates made here, written as files and checked as `lumo check` checks them: each case expects
// exactly its findings.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "check/check_file.h"
#include "check/template_check.h"
#include "platform/file_io.h"
#include "settings/localisation.h"
#include "tests/check/check_fixture.h"
#include "tests/fileformat/template_builder.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::Described;
using test::HoleMask;
using test::StoredFrame;
using test::TemplateBuilder;

// The key is the whole English sentence with its %1 and %2 marks still in it, so it must match the
// checker's wording letter for letter.
constexpr char kFrenchIni[] =
    "[Check]\nPhoto frame %1 (group %2) lies wholly outside the page.=Le cadre %1 (groupe %2) est "
    "hors de la page.\n";

struct FileCase {
  const char* name;
  // Right and bottom are exclusive. The threshold is a thousandth of 1632 x 2448 = 3995136, so a
  // hole of 64 x 64 = 4096 pixels counts and one of 63 x 63 = 3969 does not.
  std::vector<Rect> holes;  // black on the white mask
  // Left, top, width, height and group, unlike the holes. Two frames of 616 starting at 200 and
  // 816 meet without a gap and end at 1432; widths of 600 and 622 starting at 200 and 810 leave
  // the strip from 800 to 810.
  std::vector<StoredFrame> frames;
  std::vector<std::string> expected;  // Described() of each finding, in order
  const char* text = "";              // a piece of one finding's text, when it matters
};

// Page 1632 x 2448 (w4a); a hole counts above 3995 pixels.
const FileCase kFileCases[] = {
    {"FrameExactlyOnItsHole", {{200, 240, 1432, 1140}}, {{200, 240, 1232, 900, 1}}, {}},
    {"HolesAtThePageEdgesUnderTheirFrames",
     {{0, 2248, 200, 2448}, {1432, 0, 1632, 200}},
     {{0, 2248, 200, 200, 1}, {1432, 0, 200, 200, 2}},
     {}},
    {"FrameReachingPastTheEdgeOverAnEdgeHole",
     {{1432, 0, 1632, 200}},
     {{1432, 0, 268, 200, 1}},
     {"error frame-off-page frame 0"},
     "68 px on the right"},
    {"HoleWithoutFrame",
     {{200, 240, 1432, 1140}, {100, 2000, 164, 2064}},
     {{200, 240, 1232, 900, 1}},
     {"error hole-without-frame region 100,2000,164,2064"}},
    {"HoleOfAThousandthOfThePageIsNotCounted",
     {{200, 240, 1432, 1140}, {100, 2000, 163, 2063}},
     {{200, 240, 1232, 900, 1}},
     {}},
    {"OnePixelGap",
     {{200, 240, 1432, 1140}},
     {{200, 240, 1231, 900, 1}},
     {"warning hole-not-covered frame 0 region 200,240,1432,1140"},
     "1 px on the right"},
    {"HoleCoveredByTwoFrames",
     {{200, 240, 1432, 1140}},
     {{200, 240, 616, 900, 1}, {816, 240, 616, 900, 2}},
     {}},
    {"TwoFramesLeavingAStripBetweenThem",
     {{200, 240, 1432, 1140}},
     {{200, 240, 600, 900, 1}, {810, 240, 622, 900, 2}},
     {"warning hole-not-covered frame 1 region 200,240,1432,1140"},
     "between 800, 240 and 810, 1140"},
    {"HolesTouchingOnlyAtACornerAreTwo",
     {{200, 240, 400, 440}, {400, 440, 600, 640}},
     {{200, 240, 200, 200, 1}},
     {"error hole-without-frame region 400,440,600,640"}},
    {"FrameOverOpaqueMask",
     {{200, 240, 1432, 1140}},
     {{200, 240, 1232, 900, 1}, {200, 1300, 600, 600, 1}},
     {"warning frame-without-hole frame 1"},
     "100 %"},
    {"GroupSkipped",
     {{200, 240, 1432, 1140}, {200, 1300, 1432, 2200}},
     {{200, 240, 1232, 900, 1}, {200, 1300, 1232, 900, 3}},
     {"warning group-gap"},
     "group C but none of group B"},
    {"FramesOfTwoGroupsOverlapping",
     {{200, 240, 1432, 1140}},
     {{200, 240, 1232, 900, 1}, {1000, 1000, 300, 300, 2}},
     {"warning frames-overlap frame 0 region 1000,1000,1300,1140"}},
};

class FileCaseTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileCaseTest, FindsExactlyItsFindings) {
  const FileCase& c = GetParam();
  TemplateBuilder b = test::PageTemplate(HoleMask(1632, 2448, c.holes), c.frames);
  const std::vector<uint8_t> bytes = b.Build().bytes;
  // No file is written: the checker takes the bytes and a name, and the name's extension selects
  // the kind and with it the page size.
  const FileCheck check = CheckTemplateBytes(bytes, "case.w4a");
  ASSERT_TRUE(check.opened) << check.detail;
  std::vector<std::string> found;
  std::string texts;
  for (const Finding& f : check.findings) {
    found.push_back(Described(f));
    // All texts are joined, so a case can look for its piece without saying which finding holds
    // it, and a failure prints every sentence.
    texts += f.text + "\n";
  }
  // Sorted the way the checker orders its kinds of finding.
  EXPECT_EQ(found, c.expected) << texts;
  EXPECT_NE(texts.find(c.text), std::string::npos) << texts;
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Templates, FileCaseTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// What the reading passes over, each on an otherwise clean file.
struct ReadingCase {
  const char* name;
  // Each function must fill `bytes` itself. Changes to the builder have to come before Build,
  // changes to single bytes after it, so only the function knows when to build.
  void (*spoil)(TemplateBuilder& b, std::vector<uint8_t>& bytes);
  std::vector<std::string> expected;
};

const ReadingCase kReadingCases[] = {
    {"ThumbnailUnreadable",
     [](TemplateBuilder& b, std::vector<uint8_t>& bytes) {
       b.thumbnail = {0xFF, 0xD8, 0xFF, 0xD9};
       bytes = b.Build().bytes;
     },
     {"warning thumbnail-unreadable"}},
    {"UnknownFlag",
     [](TemplateBuilder& b, std::vector<uint8_t>& bytes) {
       b.extra_flags = 0x0010;
       bytes = b.Build().bytes;
     },
     {"warning unknown-flags"}},
    {"FrameInNoGroup",
     [](TemplateBuilder& b, std::vector<uint8_t>& bytes) {
       // Group 0 belongs to no group's list, so the frame is stored but left out when the groups
       // are read. It has index 1 because PageTemplate already supplied frame 0.
       b.frames.push_back({200, 1300, 100, 100, 0});
       bytes = b.Build().bytes;
     },
     {"warning frame-left-out frame 1"}},
    {"FrameInTwoGroups",
     [](TemplateBuilder& b, std::vector<uint8_t>& bytes) {
       // Group B's member block is made to list frame 0 instead of frame 1.
       b.frames.push_back({200, 1300, 100, 100, 2});
       test::BuiltTemplate built = b.Build();
       bytes = built.bytes;
       // The patch comes after Build because the builder writes consistent lists by itself. `at`
       // throws if the block is absent, which fails the test instead of changing some other byte.
       // Frame 1 is then in no list, hence the second finding.
       bytes[built.blocks.at(0xAD01) + 2] = 0;
     },
     {"warning frame-in-two-groups frame 0", "warning frame-left-out frame 1",
      "warning group-gap"}},
};

class ReadingCaseTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingCaseTest, IsReported) {
  const ReadingCase& c = GetParam();
  TemplateBuilder b = test::PageTemplate(HoleMask(1632, 2448, {{200, 240, 1432, 1140}}),
                                         {{200, 240, 1232, 900, 1}});
  std::vector<uint8_t> bytes;
  c.spoil(b, bytes);
  const FileCheck check = CheckTemplateBytes(bytes, "case.w4a");
  ASSERT_TRUE(check.opened) << check.detail;
  std::vector<std::string> found;
  for (const Finding& f : check.findings) found.push_back(Described(f));
  // The comparison is exact, so the base file must stay free of findings, or each case would show
  // additional ones.
  EXPECT_EQ(found, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Problems, ReadingCaseTest, ::testing::ValuesIn(kReadingCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CheckFileTest, AMaskSmallerThanThePageIsCheckedWhereOpenPutsIt) {
  // Half the page's size: Open scales it by two with the page-sized template picture.
  TemplateBuilder b = test::PageTemplate(HoleMask(816, 1224, {{100, 120, 716, 570}}),
                                         {{200, 240, 1232, 900, 1}}, 1632, 2448);
  // The frame is in page coordinates and the hole in mask coordinates; doubled, 100, 120, 716, 570
  // becomes 200, 240, 1432, 1140, the frame's own area. With any other placement a finding about
  // the hole or the frame would join the size warning.
  const FileCheck check = CheckTemplateBytes(b.Build().bytes, "case.w4a");
  ASSERT_TRUE(check.opened) << check.detail;
  std::vector<std::string> found;
  for (const Finding& f : check.findings) found.push_back(Described(f));
  EXPECT_EQ(found, std::vector<std::string>{"warning picture-size"});
}

TEST(CheckFileTest, StickerMarginIsTakenOffBeforeTheChecks) {
  // A w4c page is 1632 x 2324, stored with 40 rows above it; the frame sits on its hole.
  TemplateBuilder b = test::PageTemplate(HoleMask(1632, 2364, {{200, 280, 1432, 1180}}),
                                         {{200, 280, 1232, 900, 1}});
  // The stored height is 2324 + 40 = 2364. Less the 40 rows, the hole runs from 240 to 1140 and so
  // does the frame. Moving only one of them would leave 40 rows of the hole uncovered.
  const FileCheck check = CheckTemplateBytes(b.Build().bytes, "case.w4c");
  ASSERT_TRUE(check.opened) << check.detail;
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(check.findings.empty()) << check.findings.front().text;
}

// A file that fails to open is reported through `opened` with both a message and a detail, and a
// path that does not exist gives the same result without throwing.
TEST(CheckFileTest, UnreadableFilesSayWhy) {
  const std::vector<uint8_t> garbage = {0x54, 0x50, 0, 0};
  const FileCheck check = CheckTemplateBytes(garbage, "bad.w4a");
  EXPECT_FALSE(check.opened);
  EXPECT_FALSE(check.message.empty());
  EXPECT_FALSE(check.detail.empty());
  EXPECT_FALSE(CheckTemplateFile("/nonexistent/folder/x.w4a").opened);
}

TEST(CheckTextTest, SentencesAreLocalisedBeforeTheirNumbersGoIn) {
  test::ScratchFolder scratch;
  const std::string ini = scratch.File("NaloML.ini");
  // The array ends with a terminating zero, which the - 1 keeps out of the file.
  ASSERT_TRUE(
      WriteFileBytes(ini, std::vector<uint8_t>(std::begin(kFrenchIni), std::end(kFrenchIni) - 1)));
  SetLocalisationFile(ini);
  CheckInput in;
  in.page_width = 100;
  in.page_height = 100;
  // Index 11 becomes "12" and group 1 becomes "A" in the sentence. The frame starts at 200 on a
  // page 100 wide, so no part of it is on the page.
  in.frames = {{11, 1, Rect{200, 0, 300, 50}}};
  const std::vector<Finding> findings = CheckTemplate(in);
  // The localisation file is a setting shared by the whole process. It is reset before the
  // assertions, because a failing ASSERT returns at once and would leave later tests with French
  // texts.
  SetLocalisationFile(std::string());
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].text, "Le cadre 12 (groupe A) est hors de la page.");
}

// The limit is 4194304 bytes, and 95 % of it is 3984588.8, so 3984588 passes and 3984589 warns.
// The limit itself is still only a warning; one byte more is an error.
TEST(CheckSizeTest, WithinFivePercentWarnsAndAboveTheLimitIsAnError) {
  const struct {
    uint64_t size;
    std::vector<std::string> expected;
  } cases[] = {
      {3984588, {}},
      {3984589, {"warning near-size-limit"}},
      {4194304, {"warning near-size-limit"}},
      {4194305, {"error over-size-limit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Without a mask or frames nothing but the size can give a finding.
    CheckInput in;
    in.page_width = 100;
    in.page_height = 100;
    in.file_size = c.size;
    std::vector<std::string> found;
    for (const Finding& f : CheckTemplate(in)) found.push_back(Described(f));
    EXPECT_EQ(found, c.expected);
  }
}

}  // namespace
}  // namespace lumo
