/*
 * Runs lumo convert on a folder of old template files and checks the summary, the error lines, the
 * exit status and the files that appear in the destination. The fixture fills a source folder with
 * one convertible file, one broken file and one unrelated file, and leaves the destination empty.
 * Successful runs are checked by opening the converted template again, and refused runs by the
 * destination still being empty afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/open_template.h"
#include "tests/convert/legacy_files.h"
#include "tests/support/run_lumo.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::RunLumo;

struct ConvertCommandTest : ::testing::Test {
  test::ScratchFolder source, destination;
  std::string src() const { return source.path().string(); }
  std::string dst() const { return destination.path().string(); }

  void SetUp() override {
    test::LegacyFile good;
    good.template_stream = test::JpegOf(test::FlatPicture(96, 144, 24, 80).image());
    good.mask_stream = test::JpegOf(test::FlatPicture(96, 144, 8, 255).image());
    good.groups = {{test::LegacyRect(10, 20, 60, 90)}};
    ASSERT_TRUE(WriteFileBytes(source.File("good.v4a"), good.Build()));
    // Two bytes are too few for a template, which gives the run its one failure; notes.txt is
    // there to be ignored.
    ASSERT_TRUE(WriteFileBytes(source.File("bad.v4a"), std::vector<uint8_t>{0xAA, 0xEE}));
    ASSERT_TRUE(WriteFileBytes(source.File("notes.txt"), std::vector<uint8_t>{1}));
  }
};

TEST_F(ConvertCommandTest, SummaryOnOutputAndOneLinePerFailure) {
  // Both passes share one destination, so the second run meets the good.w4a left by the first and
  // still has to report it as converted.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    test::LumoOutcome run = RunLumo({"convert", src(), dst(), "--rotate-180", "--jobs", jobs});
    // One broken file among the sources does not fail the run: the status stays 0 and the failure
    // shows only in the summary and on standard error.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "converted 1, passed over 3, failed 1\n");
    EXPECT_EQ(run.err.rfind("lumo convert: bad.v4a: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    OpenTemplateOutcome back = OpenTemplate(destination.File("good.w4a"));
    ASSERT_TRUE(back.ok()) << back.detail;
    ASSERT_EQ(back.opened->frames.size(), 1u);
    // Turning by 180 degrees makes the old right edge the new left one. On a page 96 wide the
    // frame from 10 to 60 therefore starts at 96 - 60 = 36.
    EXPECT_EQ(back.opened->frames[0].left, 96 - 60) << "turned";
    EXPECT_FALSE(std::filesystem::exists(destination.File("bad.w4a")));
  }
}

TEST_F(ConvertCommandTest, ExitCodesAndMessages) {
  // This path is never created, and it serves as an absent source in one case and an absent
  // destination in another. Bad arguments give status 1 and unusable folders give 2; a plain file
  // such as notes.txt is no valid destination either.
  const std::string missing = source.File("missing");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  } cases[] = {
      {{"convert"}, 1, "Usage: lumo convert"},
      {{"convert", src()}, 1, "Usage: lumo convert"},
      {{"convert", src(), dst(), dst()}, 1, "Usage: lumo convert"},
      {{"convert", src(), dst(), "--jobs"}, 1, "lumo convert: --jobs"},
      {{"convert", src(), dst(), "--jobs", "0"}, 1, "lumo convert: --jobs"},
      {{"convert", src(), dst(), "--jobs", "x"}, 1, "lumo convert: --jobs"},
      {{"convert", src(), dst(), "--turn"}, 1, "lumo convert: unknown option"},
      {{"convert", missing, dst()}, 2, "lumo convert: Source " + missing + " is wrong path\n"},
      {{"convert", "", dst()}, 2, "lumo convert: Source  is wrong path\n"},
      {{"convert", src(), missing}, 2, "lumo convert: Destination " + missing + " is wrong path\n"},
      {{"convert", src(), source.File("notes.txt")}, 2, "lumo convert: Destination "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    test::LumoOutcome run = RunLumo(c.args);
    EXPECT_EQ(run.status, c.status);
    // Only the start of the message is compared, so usage text or a further reason may follow it.
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Checked once after the whole loop: none of the refused runs may have written into the
  // destination.
  EXPECT_TRUE(std::filesystem::is_empty(destination.path()));
}

}  // namespace
}  // namespace lumo
