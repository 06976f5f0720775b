/*
 * Tests the conversion of single legacy files, from the name rules and folder checks through the
 * half turn in memory to whole files written and read back. The name, message and turn tests run
 * small tables of cases; the file tests use a fixture in which the source and its target share one
 * scratch folder. They put a source there, convert it with ConvertLegacyFile and look at the
 * target with OpenTemplate, or check that a failed conversion left no target or the old one.
 */
#include "convert/format_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "editor/open_template.h"
#include "imaging/rotation.h"
#include "platform/failure_injection.h"
#include "tests/convert/legacy_files.h"
#include "tests/fileformat/writer_support.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::JpegOf;
using test::LegacyFile;
using test::LegacyRect;

// A name counts when it ends in v4a in any case with something before the ending that is more than
// a dot; no dot is needed, as notes.txtv4a shows. The target keeps the rest of the name and gets
// w4a in lower case.
TEST(FormatConverterTest, LegacyNamesAndTheirTargets) {
  struct Case {
    const char* name;
    bool legacy;
    const char* target;  // for legacy names
  } cases[] = {
      {"A.V4A", true, "A.w4a"},  {"notes.txtv4a", true, "notes.txtw4a"},
      {"x.v4a", true, "x.w4a"},  {"Mixed.v4A", true, "Mixed.w4a"},
      {".v4a", false, nullptr},  {"v4a", false, nullptr},
      {"x.w4a", false, nullptr}, {"x.v4a.bak", false, nullptr},
      {"x.v4", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsLegacyTemplateName(c.name), c.legacy);
    if (c.legacy) {
      EXPECT_EQ(ConvertedTemplateName(c.name), c.target);
    }
  }
}

TEST(FormatConverterTest, WrongFolderMessages) {
  test::ScratchFolder scratch;
  const std::string folder = scratch.path().string();
  const std::string file = scratch.File("plain.txt");
  ASSERT_TRUE(WriteFileBytes(file, std::vector<uint8_t>{1}));
  struct Case {
    // The path goes into the message as it stands, so the one with %s and %d comes out unchanged.
    // The source is checked first: with both paths empty only it is named. An empty message means
    // that both folders will do, even when they are the same.
    std::string source, destination, message;
  } cases[] = {
      {"", folder, "Source  is wrong path"},
      {folder + "/missing", folder, "Source " + folder + "/missing is wrong path"},
      {file, folder, "Source " + file + " is wrong path"},
      {"100%s%d", folder, "Source 100%s%d is wrong path"},
      {folder, "", "Destination  is wrong path"},
      {folder, file, "Destination " + file + " is wrong path"},
      {"", "", "Source  is wrong path"},
      {folder, folder, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " | " + c.destination);
    EXPECT_EQ(CheckConvertFolders(c.source, c.destination), c.message);
  }
}

// Pixel (x, y) of an 8- or 24-bit picture, as one number per channel set.
PlainPicture Numbered(int width, int height, int bits) {
  // Within the small sizes used here no value repeats: a step in x adds 16, more than the 3 * 2 +
  // 2 = 8 that y and c can add together. A pixel or channel in the wrong place therefore shows.
  return test::MakePicture(width, height, bits,
                           [](int x, int y, int c) { return uint8_t(x * 16 + y * 3 + c); });
}

TEST(FormatConverterTest, HalfTurnOfPicturesAndFrames) {
  struct Case {
    const char* name;
    int template_bits;
    uint16_t flags;  // only the announced watermark and gold are turned
  } cases[] = {
      {"24-bit, watermark announced", 24, kFlagWatermark},
      {"8-bit, nothing announced", 8, 0},
      {"gold announced", 24, kFlagGold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LegacyContent content;
    content.flags = c.flags;
    // The watermark and the gold picture differ in size from the template, so each has to be
    // turned about its own size.
    content.template_picture = Numbered(5, 3, c.template_bits);
    content.mask = Numbered(5, 3, 8);
    content.watermark = Numbered(7, 3, 8);
    content.gold = Numbered(6, 2, 8);
    content.frames = {{1, 0, 3, 2, 2, 9}};
    ASSERT_TRUE(TurnContentHalf(content));

    // The turn changes content in place, so now refers to the result while before is built afresh.
    struct Part {
      const PlainPicture& now;
      PlainPicture before;
      bool turned;
    } parts[] = {
        {content.template_picture, Numbered(5, 3, c.template_bits), true},
        {content.mask, Numbered(5, 3, 8), true},
        {content.watermark, Numbered(7, 3, 8), (c.flags & kFlagWatermark) != 0},
        {content.gold, Numbered(6, 2, 8), (c.flags & kFlagGold) != 0},
    };
    for (const Part& part : parts) {
      PlainPicture expected;
      if (part.turned)
        ASSERT_TRUE(RotateHalf(part.before.image(), expected));
      else
        expected = PlainPicture::CopyOf(part.before.image());
      EXPECT_TRUE(test::SamePixels(part.now.image(), expected.image()))
          << part.before.image().width << " wide, turned " << part.turned;
    }
    // Frames turn about the template's size; group and reserved byte stay.
    EXPECT_EQ(content.frames[0], (FrameRecord{2, 1, 4, 3, 2, 9}));
  }
}

// Each picture's turn needs a new block; when one cannot be had the turn fails and says which.
TEST(FormatConverterTest, APictureThatCannotBeTurnedFailsTheTurn) {
  // The turns go template, mask, watermark, gold, and a picture that is not announced takes no
  // block. With gold alone announced it is the third to ask, after 2 successes; with the watermark
  // too it is the fourth, after 3.
  struct Case {
    int allocations_before;  // that succeed
    uint16_t flags;
    const char* says;
  } cases[] = {
      {0, 0, "out of memory for the template turned"},
      {1, 0, "out of memory for the mask turned"},
      {2, kFlagWatermark, "out of memory for the watermark turned"},
      {2, kFlagGold, "out of memory for the gold picture turned"},
      {3, kFlagWatermark | kFlagGold, "out of memory for the gold picture turned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    LegacyContent content;
    content.flags = c.flags;
    content.template_picture = Numbered(5, 3, 24);
    content.mask = Numbered(5, 3, 8);
    content.watermark = Numbered(5, 3, 8);
    content.gold = Numbered(5, 3, 8);
    content.frames = {{1, 0, 3, 2, 1, 0}};
    // Set after the pictures are built, so that only blocks asked for by the turn are counted, and
    // cleared before an assertion can leave the test.
    PlainAllocationFailures().Set(c.allocations_before, 1);
    Status turned = TurnContentHalf(content);
    PlainAllocationFailures().Clear();
    ASSERT_FALSE(turned);
    EXPECT_EQ(turned.code(), StatusCode::kOutOfMemory);
    EXPECT_NE(turned.message().find(c.says), std::string::npos) << turned.message();
  }
}

struct LegacyFolder : ::testing::Test {
  test::ScratchFolder scratch;
  std::string Source(const std::string& name) { return scratch.File(name); }
  std::string Target(const std::string& name) { return scratch.File(ConvertedTemplateName(name)); }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileBytes(Source(name), bytes));
  }
};

// A 1200 x 1800 template whose top-left quarter is bright, fully shown through its mask.
LegacyFile QuarterTemplate(std::vector<test::LegacyFrame> frames) {
  LegacyFile f;
  f.template_stream = JpegOf(test::MakePicture(1200, 1800, 24, [](int x, int y, int) {
                               // 230 and 20 lie far on either side of the 128 used as the limit
                               // later, so JPEG loss cannot blur the answer.
                               return x < 600 && y < 900 ? 230 : 20;
                             }).image());
  f.mask_stream = JpegOf(test::FlatPicture(1200, 1800, 8, 255).image());
  f.groups = {std::move(frames)};
  return f;
}

TEST_F(LegacyFolder, RotatedFileReadsBackTurned) {
  Put("turn.v4a", QuarterTemplate({LegacyRect(10, 20, 110, 220)}).Build());
  for (bool rotate : {false, true}) {
    SCOPED_TRACE(rotate);
    ASSERT_TRUE(ConvertLegacyFile(Source("turn.v4a"), Target("turn.v4a"), rotate));
    OpenTemplateOutcome back = OpenTemplate(Target("turn.v4a"));
    ASSERT_TRUE(back.ok()) << back.detail;
    const OpenedTemplate& t = *back.opened;
    EXPECT_EQ(t.kind, "w4a");
    ASSERT_EQ(t.frames.size(), 1u);
    // Turned in 1200 x 1800, left is 1200 - 110 = 1090, top 1800 - 220 = 1580, right 1200 - 10 =
    // 1190 and bottom 1800 - 20 = 1780.
    const Rect expected = rotate ? Rect{1090, 1580, 1190, 1780} : Rect{10, 20, 110, 220};
    EXPECT_EQ(test::RectOf(t.frames[0]), expected);
    EXPECT_EQ(t.frames[0].group, 1);
    const RasterImage& p = t.template_picture.image();
    ASSERT_EQ(p.width, 1200);
    ASSERT_EQ(p.height, 1800);
    // The bright quarter moves to the bottom right.
    const bool bright_bottom_right = p.Row(1700)[3 * 1100] > 128;
    // Each pixel takes three bytes, hence the 3 * in the index. After the turn, pixel (1100, 1700)
    // holds what was at (99, 99), inside the bright quarter.
    EXPECT_EQ(bright_bottom_right, rotate);
    EXPECT_EQ(p.Row(100)[3 * 100] > 128, !rotate);
  }
}

TEST_F(LegacyFolder, FilesThatCannotBeConvertedLeaveNoTarget) {
  // The variants copied from good differ from it in one respect each, so their failure comes from
  // that and not from the rest of the file.
  LegacyFile good = QuarterTemplate({LegacyRect(10, 20, 110, 220)});
  LegacyFile no_frames = good;
  no_frames.groups.clear();
  LegacyFile broken_picture = good;
  broken_picture.template_stream.resize(broken_picture.template_stream.size() / 3);
  LegacyFile no_mask = good;
  no_mask.mask_stream.clear();
  LegacyFile too_many = good;
  too_many.groups[0].assign(300, LegacyRect(0, 0, 10, 10));
  std::vector<uint8_t> no_groups = good.Build();
  // A multi-group chunk that lists no group.
  test::LegacyBuilder empty_groups;
  empty_groups.Chunk(0xAAEF, {0});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty.v4a", {}},
      {"noframes.v4a", no_frames.Build()},
      {"nogroups.v4a", empty_groups.out.data},
      {"broken.v4a", broken_picture.Build()},
      {"nomask.v4a", no_mask.Build()},
      {"toomany.v4a", too_many.Build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.name, c.bytes);
    Status done = ConvertLegacyFile(Source(c.name), Target(c.name), false);
    EXPECT_FALSE(done);
    EXPECT_FALSE(done.message().empty());
    EXPECT_FALSE(std::filesystem::exists(Target(c.name)));
  }
  std::filesystem::create_directory(Source("folder.v4a"));
  EXPECT_FALSE(ConvertLegacyFile(Source("folder.v4a"), Target("folder.v4a"), false));
  EXPECT_FALSE(ConvertLegacyFile(Source("missing.v4a"), Target("missing.v4a"), false));
}

// A frame that hangs over the picture's edge is converted as far as it lies inside, as its crop
// is; only a frame with nothing inside fails the file.
TEST_F(LegacyFolder, FramesOverThePicturesEdgeAreClippedToIt) {
  // The right and bottom edges are exclusive, so a frame whose top is 1800 has nothing inside.
  // Turned, the clipped corner {1100, 1700, 1200, 1800} becomes {0, 0, 100, 100}, from 1200 -
  // 1200, 1800 - 1800, 1200 - 1100 and 1800 - 1700.
  struct Case {
    const char* what;
    Rect frame;  // in the 1200 x 1800 legacy template
    bool rotate;
    std::optional<Rect> converted;  // nothing: the file fails
  } cases[] = {
      {"over the right edge", {1100, 20, 1300, 220}, false, Rect{1100, 20, 1200, 220}},
      {"over the bottom edge", {10, 1700, 110, 1900}, false, Rect{10, 1700, 110, 1800}},
      {"over the corner", {1100, 1700, 1300, 1900}, false, Rect{1100, 1700, 1200, 1800}},
      {"over the corner, turned", {1100, 1700, 1300, 1900}, true, Rect{0, 0, 100, 100}},
      {"wholly outside", {1300, 20, 1400, 220}, false, std::nullopt},
      {"wholly below", {10, 1800, 110, 1900}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "edge.v4a";
    // A target left by the case before would make the check for no target fail.
    std::filesystem::remove(Target(name));
    // The first frame lies well inside, so a failing case shows that one frame outside fails the
    // whole file, and the 2 in the message shows that frames are counted from 1.
    Put(name,
        QuarterTemplate({LegacyRect(10, 20, 110, 220),
                         LegacyRect(c.frame.left, c.frame.top, c.frame.right, c.frame.bottom)})
            .Build());
    Status done = ConvertLegacyFile(Source(name), Target(name), c.rotate);
    if (!c.converted) {
      ASSERT_FALSE(done);
      EXPECT_NE(done.message().find("photo frame 2 "), std::string::npos) << done.message();
      EXPECT_NE(done.message().find("lies outside the stored 1200 x 1800 picture"),
                std::string::npos)
          << done.message();
      EXPECT_FALSE(std::filesystem::exists(Target(name)));
      continue;
    }
    ASSERT_TRUE(done) << done.message();
    OpenTemplateOutcome back = OpenTemplate(Target(name));
    ASSERT_TRUE(back.ok()) << back.detail;
    ASSERT_EQ(back.opened->frames.size(), 2u);
    EXPECT_EQ(test::RectOf(back.opened->frames[1]), *c.converted);
  }
}

// A source whose kind cannot even be looked at gives the system's reason.
TEST_F(LegacyFolder, ASourceWhoseStatusCannotBeReadSaysWhy) {
  // The link's relative target is resolved in its own folder, so it points to itself and following
  // it gives ELOOP.
  std::filesystem::create_symlink("loop.v4a", Source("loop.v4a"));
  Status done = ConvertLegacyFile(Source("loop.v4a"), Target("loop.v4a"), false);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.message(), "cannot open " + Source("loop.v4a") + ": " + std::strerror(ELOOP));
}

TEST_F(LegacyFolder, ExistingTargetIsReplacedOnlyByACompleteFile) {
  Put("keep.v4a", QuarterTemplate({LegacyRect(10, 20, 110, 220)}).Build());
  const std::string target = Target("keep.v4a");
  const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};
  FailingFileSystem failing(PosixFileSystem());
  // The steps of a conversion that succeeds, to fail each kind of them once.
  ASSERT_TRUE(ConvertLegacyFile(Source("keep.v4a"), target, false, &failing));
  const std::vector<std::string> steps = failing.steps();
  struct Case {
    const char* name;
    const char* failing_step;  // the first step of this name fails; null for none
    bool read_only;            // the old target may not be written
    bool target_folder;        // a folder stands where the target goes
  } cases[] = {
      {"reading fails", "read", false, false},
      {"creating the new file fails", "create", false, false},
      {"writing fails", "write", false, false},
      {"seeking fails", "seek", false, false},
      {"syncing fails", "sync", false, false},
      {"renaming fails", "rename", false, false},
      {"read-only target", nullptr, true, false},
      {"folder in the target's place", nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(target);
    if (c.target_folder) {
      std::filesystem::create_directory(target);
    } else {
      ASSERT_TRUE(WriteFileBytes(target, old_bytes));
      // A rename needs no write permission on the file it replaces, only on the folder, so a
      // read-only target has to be refused by the conversion itself.
      if (c.read_only)
        std::filesystem::permissions(
            target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    }
    int step = 0;
    if (c.failing_step != nullptr) {
      auto at = std::find(steps.begin(), steps.end(), c.failing_step);
      ASSERT_NE(at, steps.end());
      // FailAtStep counts from 1, so the index found is raised by one; 0 stays for the cases in
      // which no step fails.
      step = int(at - steps.begin()) + 1;
    }
    failing.FailAtStep(step);
    EXPECT_FALSE(ConvertLegacyFile(Source("keep.v4a"), target, false, &failing));
    if (c.target_folder)
      EXPECT_TRUE(std::filesystem::is_directory(target));
    else
      EXPECT_EQ(test::Contents(target), old_bytes);
    // Nothing else is left beside it.
    EXPECT_EQ(test::FolderNames(scratch.path()),
              (std::vector<std::string>{"keep.v4a", "keep.w4a"}));
    // Gives the owner full rights again, so that no read-only target is left for the next case or
    // the clean-up.
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
  }
}

}  // namespace
}  // namespace lumo
