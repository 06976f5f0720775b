// `lumo check` on files: the plain and JSON forms and the exit codes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "tests/check/check_fixture.h"
#include "tests/support/run_lumo.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::HoleMask;
using test::RunLumo;

class CheckCommandTest : public ::testing::Test {
 protected:
  // Holes are given as left, top, right, bottom, frames as left, top, width, height, group. The
  // hole from 200 to 1432 and 240 to 1140 is therefore matched exactly by a frame of 1232 x 900.
  void SetUp() override {
    const PlainPicture mask = HoleMask(1632, 2448, {{200, 240, 1432, 1140}});
    // The exact fit yields no findings, so what the tests see in the other two files comes from
    // their frames alone.
    clean_ = Write("clean.w4a", test::PageTemplate(mask, {{200, 240, 1232, 900, 1}}));
    // One frame reaching past the right edge, one over opaque mask.
    faulty_ = Write("faulty.w4a", test::PageTemplate(
                                      mask, {{200, 240, 1232, 900, 1}, {1500, 1300, 200, 100, 1}}));
    // One column narrower than the hole: 200 + 1231 ends at 1431 instead of 1432, which is a
    // warning and not an error.
    gap_ = Write("gap.w4a", test::PageTemplate(mask, {{200, 240, 1231, 900, 1}}));
  }
  std::string Write(const char* name, const test::TemplateBuilder& b) {
    const std::string path = scratch_.File(name);
    // A failed write is only recorded with EXPECT here, because ASSERT needs a function that
    // returns void.
    EXPECT_TRUE(WriteFileBytes(path, b.Build().bytes));
    return path;
  }

  test::ScratchFolder scratch_;
  std::string clean_, faulty_, gap_;
};

// The clean file prints no line of its own but still counts in the summary. Frame 2 starts at 1500
// and is 200 wide, so it ends at 1700, 68 past the page width of 1632.
TEST_F(CheckCommandTest, PlainFormIsOneFindingALineAndASummary) {
  const auto r = RunLumo({"check", clean_, faulty_});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out,
            faulty_ +
                ": error frame-off-page: Photo frame 2 (group A) reaches past the page: 68 px "
                "on the right.\n" +
                faulty_ +
                ": warning frame-without-hole: The mask is opaque under 100 % of photo frame 2 "
                "(group A), so its photo never shows.\n"
                "2 files checked: 1 error, 1 warning\n");
  EXPECT_EQ(r.err, "");
}

// The clean file gets an object too, with an empty list, so a reader finds one line per file. The
// frame index in the object counts from 0, while the sentence counts from 1.
TEST_F(CheckCommandTest, JsonFormIsOneObjectAFile) {
  const auto r = RunLumo({"check", "--json", clean_, gap_});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "{\"file\": \"" + clean_ + "\", \"findings\": []}\n" + "{\"file\": \"" + gap_ +
                "\", \"findings\": [{\"level\": \"warning\", \"code\": \"hole-not-covered\", "
                "\"frame\": {\"index\": 0, \"group\": \"A\", \"left\": 200, \"top\": 240, "
                "\"right\": 1431, \"bottom\": 1140}, \"region\": {\"left\": 200, \"top\": "
                "240, \"right\": 1432, \"bottom\": 1140}, \"text\": \"Photo frame 1 (group "
                "A) covers the hole at 200, 240 only in part, so a white edge shows: 1 px "
                "on the right.\"}]}\n");
}

// Status 3 needs an error, as warnings alone give 0. A file that cannot be opened gives 2 even
// beside a faulty one, and a call without files or with an unknown option gives 1.
TEST_F(CheckCommandTest, ExitCodes) {
  const std::string missing = scratch_.File("missing.w4a");
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"check", clean_}, 0},
      {{"check", gap_, clean_}, 0},  // warnings only
      {{"check", clean_, faulty_}, 3},
      {{"check", faulty_, missing}, 2},
      {{"check", "--json", missing}, 2},
      {{"check"}, 1},
      {{"check", "--json"}, 1},
      {{"check", clean_, "--fast"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(RunLumo(c.args).status, c.status);
  }
}

TEST_F(CheckCommandTest, AFileThatCannotBeOpenedIsNamedAndTheOthersAreStillChecked) {
  const std::string missing = scratch_.File("missing.w4a");
  auto r = RunLumo({"check", missing, faulty_});
  EXPECT_NE(r.err.find(missing + ": Can't open the file !"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find(faulty_ + ": error frame-off-page"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; 1 file could not be opened"), std::string::npos) << r.out;
  r = RunLumo({"check", "--json", missing});
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // beginning of the output; the rest of the detail is left open.
  EXPECT_EQ(r.out.rfind("{\"file\": \"" + missing + "\", \"error\": \"Can't open the file ! (", 0),
            0u)
      << r.out;
}

}  // namespace
}  // namespace lumo
