/*
 * Runs the info and thumbnail commands on files built in a scratch folder and checks exit status,
 * standard output and standard error. Sample bytes in the current or legacy layout are written
 * under a name whose ending decides how they are read, then the command is run on that path. Exit
 * status 1 stands for a wrong command line and 2 for a file that cannot be used. The JSON is
 * checked by its top-level keys in order and by searching for exact pieces of text, so a change in
 * spacing breaks these tests.
 */
#include <gtest/gtest.h>

#include "editor/open_template.h"
#include "imaging/picture_codec.h"
#include "tests/fileformat/template_builder.h"
#include "tests/support/run_lumo.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using Outcome = test::LumoOutcome;
using test::RunLumo;

// The top-level keys of a one-line JSON object, in order (values are skipped by nesting depth).
std::vector<std::string> TopLevelKeys(const std::string& json) {
  std::vector<std::string> keys;
  int depth = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    // A quoted text is a key only at depth 1 and with a colon right after it; in "kind": "v5a" the
    // second text is followed by a comma and is passed over. Jumping to the closing quote keeps
    // braces inside texts from changing the depth.
    if (c == '"') {
      size_t end = json.find('"', i + 1);
      if (depth == 1 && json.compare(end + 1, 1, ":") == 0)
        keys.push_back(json.substr(i + 1, end - i - 1));
      i = end;
    }
  }
  return keys;
}

// Both layouts must give the same keys in this order; what a layout lacks appears as null or an
// empty list, not as a missing key.
const std::vector<std::string> kKeys = {
    "kind", "printer",  "paper", "orientation", "flags", "frame_count", "group_count",
    "tags", "template", "mask",  "watermark",   "gold",  "frames",      "thumbnail"};

TEST(InfoCommandTest, JsonForEachLayout) {
  test::ScratchFolder scratch;
  // Offset 55 is the 7 header bytes plus 8 table entries of 6 bytes each. Right and bottom are
  // sums: 8 + 16 = 24 and 16 + 24 = 40. The legacy watermark is stored 40 wide but reported as
  // 1664, the width the reader brings it to.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> facts;
  } cases[] = {
      {"current.V5A",
       test::SampleFile({.watermark_width = 48}),
       {"\"kind\": \"v5a\"", "\"printer\": 1", "\"orientation\": 2", "\"flags\": 1",
        "\"frame_count\": 2", "\"tags\": [{\"tag\": 43744, \"offset\": 55}",
        "\"template\": {\"width\": 48, \"height\": 64, \"bits\": 24}", "\"gold\": null",
        "{\"left\": 8, \"top\": 16, \"right\": 24, \"bottom\": 40, \"group\": 1, "
        "\"reserved\": 0}",
        "\"thumbnail\": {\"width\": 160, \"height\": 120, \"bits\": 24}"}},
      {"legacy.v4a",
       test::SampleLegacyFile(),
       {"\"kind\": \"v4a\"", "\"printer\": 0", "\"orientation\": 1", "\"flags\": 1",
        "\"frame_count\": 3", "\"group_count\": 2", "\"tags\": []",
        "\"watermark\": {\"width\": 1664, \"height\": 64, \"bits\": 8}", "\"thumbnail\": null",
        "\"group\": 2, \"reserved\": 0}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileBytes(scratch.File(c.name), c.bytes));
    Outcome info = RunLumo({"info", scratch.File(c.name), "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(TopLevelKeys(info.out), kKeys) << info.out;
    for (const std::string& fact : c.facts)
      EXPECT_NE(info.out.find(fact), std::string::npos) << fact << "\n" << info.out;
    Outcome text = RunLumo({"info", scratch.File(c.name)});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("template 48 x 64, 24 bits"), std::string::npos) << text.out;
  }
}

TEST(InfoCommandTest, BrokenFilesGiveTheMessageAndTheDetail) {
  test::ScratchFolder scratch;
  // Swapping the first two bytes turns the magic 0x5450 into 0x5054, the value the detail has to
  // quote.
  std::vector<uint8_t> swapped = test::SampleFile();
  std::swap(swapped[0], swapped[1]);
  // The last byte belongs to the last group's member list, so a single missing byte at the very
  // end must already be noticed.
  std::vector<uint8_t> cut = test::SampleFile();
  cut.resize(cut.size() - 1);
  ASSERT_TRUE(WriteFileBytes(scratch.File("swapped.w4a"), swapped));
  ASSERT_TRUE(WriteFileBytes(scratch.File("cut.w4b"), cut));
  struct Case {
    std::string path;
    const char* message;
    const char* detail;
  } cases[] = {
      {scratch.File("missing.w4a"), kCantOpenMessage, "cannot open: No such file or directory"},
      {scratch.File("swapped.w4a"), kFormatErrorMessage, "0x5054"},
      {scratch.File("cut.w4b"), kFormatErrorMessage, "the file ends at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Outcome info = RunLumo({"info", c.path, "--json"});
    EXPECT_EQ(info.status, 2);
    std::istringstream lines(info.err);
    std::string first, second, more;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first, std::string("lumo info: ") + c.message);
    // Calling rfind with position 0 can match only at the start, which makes this a test for a
    // prefix.
    EXPECT_EQ(second.rfind("lumo info: " + c.path + ": ", 0), 0u) << second;
    EXPECT_NE(second.find(c.detail), std::string::npos) << second;
    EXPECT_EQ(second.find(c.path), second.rfind(c.path)) << "the path once: " << second;
    // A third line must not exist: one line carries the message and one the path with the detail.
    EXPECT_FALSE(std::getline(lines, more));
    // Scripts get the same on standard output.
    EXPECT_EQ(TopLevelKeys(info.out), (std::vector<std::string>{"error", "reason"})) << info.out;
    EXPECT_EQ(info.out.rfind(std::string("{\"error\": \"") + c.message + "\"", 0), 0u) << info.out;
  }
  // Page-layout files open through the page-layout import, not the template reader.
  ASSERT_TRUE(WriteFileBytes(scratch.File("p.vpg"), test::SampleFile()));
  Outcome page_layout = RunLumo({"info", scratch.File("p.vpg")});
  EXPECT_EQ(page_layout.status, 2);
  EXPECT_NE(page_layout.err.find("OpenLayoutFile Failed"), std::string::npos) << page_layout.err;
  EXPECT_EQ(RunLumo({"info"}).status, 1);
  EXPECT_EQ(RunLumo({"info", "a.w4a", "b.w4a"}).status, 1);
}

TEST(InfoCommandTest, ThumbnailIsWrittenInTheTypeOfTheName) {
  test::ScratchFolder scratch;
  ASSERT_TRUE(WriteFileBytes(scratch.File("t.w4a"), test::SampleFile()));
  ASSERT_TRUE(WriteFileBytes(scratch.File("t.v4a"), test::SampleLegacyFile()));
  // The upper-case BMP shows that the picture type is chosen without regard to case.
  for (const char* out : {"thumb.png", "thumb.BMP", "thumb.jpg"}) {
    SCOPED_TRACE(out);
    Outcome run = RunLumo({"thumbnail", scratch.File("t.w4a"), scratch.File(out)});
    ASSERT_EQ(run.status, 0) << run.err;
    auto info = ReadPictureInfo(scratch.File(out));
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->width, 160);
    EXPECT_EQ(info->height, 120);
  }
  // The legacy layout carries no thumbnail, so this is a failure of the file (2), while an
  // unsupported picture type or a missing output name is a failure of the command line (1).
  EXPECT_EQ(RunLumo({"thumbnail", scratch.File("t.v4a"), scratch.File("x.png")}).status, 2);
  EXPECT_EQ(RunLumo({"thumbnail", scratch.File("t.w4a"), scratch.File("x.gif")}).status, 1);
  EXPECT_EQ(RunLumo({"thumbnail", scratch.File("t.w4a")}).status, 1);
}

}  // namespace
}  // namespace lumo
