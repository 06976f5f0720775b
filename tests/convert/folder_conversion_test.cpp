/*
 * Runs ConvertFolder on real files in scratch folders and checks both the returned counts and what
 * then stands on disk. The tests put files into the source folder, run the conversion, and look at
 * the targets by name, through OpenTemplate or byte by byte. The later tests pass a
 * FailingFileSystem in the options: a run without failures records the steps, and further runs
 * fail at chosen ones. Between such runs the targets are set back to known old bytes, so that an
 * untouched target can be told from a replaced one.
 */
#include "convert/folder_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "convert/format_converter.h"
#include "editor/open_template.h"
#include "tests/convert/legacy_files.h"
#include "tests/fileformat/writer_support.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::JpegOf;
using test::LegacyFile;
using test::LegacyRect;

// A small legacy template; `shade` tells files apart.
LegacyFile SmallLegacy(uint8_t shade, bool watermark = false) {
  // The pictures are flat, so a shade survives JPEG almost unchanged and can be read from any
  // pixel. Both frames lie in one group and inside the 96 x 144 template.
  LegacyFile f;
  f.template_stream = JpegOf(test::FlatPicture(96, 144, 24, shade).image());
  f.mask_stream = JpegOf(test::FlatPicture(96, 144, 8, 255).image());
  if (watermark) f.watermark_stream = JpegOf(test::FlatPicture(96, 144, 8, 100).image());
  f.groups = {{LegacyRect(4, 6, 40, 60), LegacyRect(50, 70, 90, 140)}};
  return f;
}

ConvertOptions Jobs(int jobs, bool rotate_half = false) {
  ConvertOptions options;
  options.jobs = jobs;
  options.rotate_half = rotate_half;
  return options;
}

struct ConvertFolderTest : ::testing::Test {
  test::ScratchFolder source, destination;
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileBytes(source.File(name), bytes));
  }
  Result<ConvertSummary> Run(const std::string& to, ConvertOptions options = {}) {
    return ConvertFolder(source.path().string(), to, options);
  }
};

// The nine listed entries split into three converted, two failed and four passed over; the folder
// named like a legacy file counts as a failure, not as passed over.
TEST_F(ConvertFolderTest, ConvertsLegacyNamesAndPassesOverTheRest) {
  LegacyFile groups = SmallLegacy(90);
  // One frame in each of two groups, where SmallLegacy has both in one; read back, the frames
  // carry groups 1 and 2 instead of 1 and 1.
  groups.groups = {{LegacyRect(4, 6, 40, 60)}, {LegacyRect(50, 70, 90, 140)}};
  Put("A.V4A", SmallLegacy(60, true).Build());
  Put("notes.txtv4a", groups.Build());
  Put("x.v4a", SmallLegacy(120).Build());
  Put(".v4a", SmallLegacy(150).Build());
  Put("readme.txt", {1, 2, 3});
  LegacyFile no_frames = SmallLegacy(1);
  no_frames.groups.clear();
  Put("noframes.v4a", no_frames.Build());
  std::filesystem::create_directory(source.path() / "folder.v4a");

  auto summary = Run(destination.path().string(), Jobs(3));
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->converted, 3);
  EXPECT_EQ(summary->failed, 2);
  EXPECT_EQ(summary->passed_over, 4) << "., .., .v4a and readme.txt";
  EXPECT_FALSE(summary->cancelled);
  std::vector<std::string> failed;
  for (const ConvertFailure& f : summary->failures) {
    failed.push_back(f.name);
    EXPECT_FALSE(f.reason.empty()) << f.name;
  }
  // A folder is listed in no set order, so the names are sorted before they are compared.
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(failed, (std::vector<std::string>{"folder.v4a", "noframes.v4a"}));
  EXPECT_EQ(test::FolderNames(destination.path()),
            (std::vector<std::string>{"A.w4a", "notes.txtw4a", "x.w4a"}));

  struct Expected {
    const char* name;
    bool watermark;
    std::vector<int> groups;
  } expected[] = {
      {"A.w4a", true, {1, 1}}, {"notes.txtw4a", false, {1, 2}}, {"x.w4a", false, {1, 1}}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    OpenTemplateOutcome back = OpenTemplate(destination.File(e.name));
    ASSERT_TRUE(back.ok()) << back.detail;
    const OpenedTemplate& t = *back.opened;
    EXPECT_EQ(t.printer, kPrinterKxR900);
    EXPECT_EQ(t.paper, PaperKind::kPhoto);
    EXPECT_EQ(bool(t.watermark), e.watermark);
    EXPECT_TRUE(t.thumbnail);
    ASSERT_EQ(t.frames.size(), 2u);
    EXPECT_EQ(test::RectOf(t.frames[0]), (Rect{4, 6, 40, 60}));
    EXPECT_EQ(test::RectOf(t.frames[1]), (Rect{50, 70, 90, 140}));
    EXPECT_EQ(t.frames[0].group, e.groups[0]);
    EXPECT_EQ(t.frames[1].group, e.groups[1]);
  }
}

// A partial listing must not pass for a whole folder: the run gives an error in place of a
// summary, and not even the files already listed are converted.
TEST_F(ConvertFolderTest, AListingThatBreaksOffFailsTheRunAndConvertsNothing) {
  for (const char* name : {"a.v4a", "b.v4a", "c.v4a", "d.v4a"}) Put(name, SmallLegacy(80).Build());
  ListingReadFailures().Set(3, 1);
  Result<ConvertSummary> run = Run(destination.path().string());
  // Cleared before the first assertion, since a failed ASSERT leaves the test and the failure
  // would stay set for later ones.
  ListingReadFailures().Clear();
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().rfind("cannot list " + source.path().string(), 0), 0u) << run.error();
  EXPECT_NE(run.error().find(std::strerror(EIO)), std::string::npos) << run.error();
  EXPECT_TRUE(std::filesystem::is_empty(destination.path()));
}

TEST_F(ConvertFolderTest, SourceAndDestinationMayBeOneFolder) {
  Put("one.v4a", SmallLegacy(60).Build());
  // The first run passes over . and .., the second also one.w4a from the first, which gives 2 and
  // then 3; the legacy file is converted again and its target replaced.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    auto summary = Run(source.path().string());
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->converted, 1);
    EXPECT_EQ(summary->passed_over, 2 + run) << "the new w4a file is passed over";
    EXPECT_EQ(test::FolderNames(source.path()), (std::vector<std::string>{"one.v4a", "one.w4a"}));
  }
}

TEST_F(ConvertFolderTest, FolderWithoutLegacyFilesWritesNothing) {
  Put("photo.jpg", JpegOf(test::FlatPicture(8, 8, 24, 9).image()));
  auto summary = Run(destination.path().string());
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->converted + summary->failed, 0);
  EXPECT_TRUE(test::FolderNames(destination.path()).empty());
  EXPECT_FALSE(ConvertFolder(source.File("missing"), destination.path().string(), {}))
      << "a source that cannot be listed";
}

TEST_F(ConvertFolderTest, FilesAreTheSameWhateverTheNumberOfJobs) {
  for (int k = 0; k < 6; ++k)
    Put("file" + std::to_string(k) + ".v4a", SmallLegacy(uint8_t(20 * k), k % 2).Build());
  // Two names for one target: the one listed last wins, as with one job.
  Put("same.v4a", SmallLegacy(30).Build());
  Put("same.V4A", SmallLegacy(200).Build());
  test::ScratchFolder parallel;
  // The second pass writes over the targets of the first, so what is checked after the loop is the
  // rotated output; the pictures are flat, and a half turn leaves their shade alone.
  for (bool rotate : {false, true}) {
    SCOPED_TRACE(rotate);
    auto one = Run(destination.path().string(), Jobs(1, rotate));
    auto many = Run(parallel.path().string(), Jobs(4, rotate));
    ASSERT_TRUE(one && many);
    EXPECT_EQ(many->converted, one->converted);
    const std::vector<std::string> names = test::FolderNames(destination.path());
    EXPECT_EQ(test::FolderNames(parallel.path()), names);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      EXPECT_EQ(test::Contents(parallel.File(name)), test::Contents(destination.File(name)));
    }
  }
  // The listing order depends on the file system, so the expected winner is looked up in
  // ListFolderNames: with same.V4A later the shade is 200, otherwise 30.
  auto listed = ListFolderNames(source.path().string());
  ASSERT_TRUE(listed);
  auto lower = std::find(listed->begin(), listed->end(), "same.v4a");
  auto upper = std::find(listed->begin(), listed->end(), "same.V4A");
  const uint8_t last_shade = upper > lower ? 200 : 30;
  OpenTemplateOutcome back = OpenTemplate(destination.File("same.w4a"));
  ASSERT_TRUE(back.ok()) << back.detail;
  EXPECT_NEAR(back.opened->template_picture.image().Row(50)[50], last_shade, 4);
}

TEST_F(ConvertFolderTest, CancelStopsBeforeTheNextFile) {
  for (int k = 0; k < 5; ++k) Put("c" + std::to_string(k) + ".v4a", SmallLegacy(50).Build());
  std::atomic<bool> cancel{false};
  std::vector<ConvertProgress> seen;
  ConvertOptions options;
  options.cancel = &cancel;
  // Cancelling from the progress call with two files done pins the moment: two targets are written
  // and the other three files get none.
  options.progress = [&](const ConvertProgress& p) {
    seen.push_back(p);
    if (p.done == 2) cancel.store(true);
  };
  auto summary = Run(destination.path().string(), options);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_TRUE(summary->cancelled);
  EXPECT_EQ(summary->converted, 2);
  EXPECT_EQ(summary->failed, 0);
  // Only whole files, and no temporary left behind.
  const std::vector<std::string> written = test::FolderNames(destination.path());
  ASSERT_EQ(written.size(), 2u);
  for (const std::string& name : written) EXPECT_TRUE(OpenTemplate(destination.File(name)).ok());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().done, 0);
  // The total counts the legacy files alone, not . and .., which the listing also holds.
  EXPECT_EQ(seen.front().total, 5);
  EXPECT_FALSE(seen.front().current.empty());
  EXPECT_EQ(seen.back().done, 2);
}

// Targets are committed together: every new file flushed, then the renames, then one flush of
// the folder. A failure injected at any step leaves each target as it was or complete, and no
// temporary behind.
TEST_F(ConvertFolderTest, AFailureAtAnyStepLeavesEachTargetOldOrComplete) {
  const std::vector<std::string> names = {"a.v4a", "b.v4a", "c.v4a"};
  const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};
  for (size_t k = 0; k < names.size(); ++k) Put(names[k], SmallLegacy(uint8_t(40 * k)).Build());
  auto reset_targets = [&] {
    for (const std::string& name : names)
      ASSERT_TRUE(WriteFileBytes(destination.File(ConvertedTemplateName(name)), old_bytes));
  };
  FailingFileSystem failing(PosixFileSystem());
  ConvertOptions options;
  options.files = &failing;
  reset_targets();
  // Steps are numbered from 1 and 0 fails none, so this run gives the finished bytes and the list
  // of steps to go through.
  failing.FailAtStep(0);
  auto good = Run(destination.path().string(), options);
  ASSERT_TRUE(good && good->converted == 3);
  std::map<std::string, std::vector<uint8_t>> complete;
  for (const std::string& name : names) {
    const std::string target = ConvertedTemplateName(name);
    complete[target] = test::Contents(destination.File(target));
    // Were the finished bytes equal to the old ones, the check in the loop below could not tell
    // the two states apart.
    ASSERT_NE(complete[target], old_bytes);
  }
  const std::vector<std::string> steps = failing.steps();
  const auto first_rename = std::find(steps.begin(), steps.end(), "rename");
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "sync"), 3);
  EXPECT_EQ(std::count(first_rename, steps.end(), "sync"), 0) << "every flush before a rename";
  EXPECT_EQ(steps.back(), "rename");
  // The flush of the folder is counted apart and is not among the steps, the last of which is a
  // rename, so the loop below does not make it fail.
  EXPECT_EQ(failing.folder_syncs(), 1);

  for (size_t step = 1; step <= steps.size(); ++step) {
    SCOPED_TRACE(testing::Message() << "failing step " << step << " (" << steps[step - 1] << ")");
    reset_targets();
    failing.FailAtStep(int(step));
    auto summary = Run(destination.path().string(), options);
    // A failed step does not fail the run as a whole: it shows in the failed count, and the two
    // counts still add up to three.
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->converted + summary->failed, 3);
    int replaced = 0;
    for (const auto& [target, bytes] : complete) {
      const std::vector<uint8_t> now = test::Contents(destination.File(target));
      EXPECT_TRUE(now == old_bytes || now == bytes) << target;
      // A true comparison adds 1, so replaced counts the targets with new bytes; it has to equal
      // converted, or the summary would report a file as done that is not on disk, or the reverse.
      replaced += now == bytes;
    }
    EXPECT_EQ(replaced, summary->converted);
    EXPECT_EQ(test::FolderNames(destination.path()),
              (std::vector<std::string>{"a.w4a", "b.w4a", "c.w4a"}));
  }
}

// More files than one batch holds: a batch is committed while the next one converts, and a
// failure anywhere in the run still leaves each target old or complete.
TEST_F(ConvertFolderTest, BatchesCommitInTurnWhileTheNextConverts) {
  std::vector<std::string> names;
  for (int k = 0; k < 70; ++k) names.push_back("p" + std::to_string(100 + k) + ".v4a");
  for (const std::string& name : names) Put(name, SmallLegacy(90).Build());
  const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};
  FailingFileSystem failing(PosixFileSystem());
  ConvertOptions options;
  options.files = &failing;
  failing.FailAtStep(0);
  auto good = Run(destination.path().string(), options);
  ASSERT_TRUE(good && good->converted == 70);
  // The sources are all alike, so one finished target serves to compare with all 70.
  const std::vector<uint8_t> complete =
      test::Contents(destination.File(ConvertedTemplateName(names[0])));
  const size_t steps = failing.steps().size();
  EXPECT_EQ(std::count(failing.steps().begin(), failing.steps().end(), "rename"), 70);
  // One flush a batch and three flushes for 70 files mean that a batch can hold at least 24, as
  // three batches of 23 make only 69.
  EXPECT_EQ(failing.folder_syncs(), 3) << "one flush of the folder a batch";

  // Each pass converts all 70 files, so only every 41st step is tried: 1, 42, 83 and so on across
  // the run.
  for (size_t step = 1; step <= steps; step += 41) {
    SCOPED_TRACE(testing::Message() << "failing step " << step);
    for (const std::string& name : names)
      ASSERT_TRUE(WriteFileBytes(destination.File(ConvertedTemplateName(name)), old_bytes));
    failing.FailAtStep(int(step));
    auto summary = Run(destination.path().string(), options);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->converted + summary->failed, 70);
    // One failed step costs one file, whichever batch it falls in; the other 69 are still
    // converted.
    EXPECT_EQ(summary->failed, 1);
    for (const std::string& name : names) {
      const std::vector<uint8_t> now =
          test::Contents(destination.File(ConvertedTemplateName(name)));
      EXPECT_TRUE(now == old_bytes || now == complete) << name;
    }
    EXPECT_EQ(test::FolderNames(destination.path()).size(), 70u) << "no temporary left";
  }
}

}  // namespace
}  // namespace lumo
