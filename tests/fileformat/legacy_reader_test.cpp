#include <gtest/gtest.h>

#include "editor/open_template.h"
#include "fileformat/template_file.h"
#include "tests/fileformat/template_builder.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::FlatPicture;
using test::JpegOf;
using test::LegacyBuilder;
using test::LegacyFrame;

struct LegacyReader {
  TemplateFile file{nullptr};
  explicit LegacyReader(const std::vector<uint8_t>& bytes) {
    EXPECT_TRUE(file.OpenMemory(bytes, "old.V4A"));
    EXPECT_TRUE(file.legacy());
  }
  bool Header(uint16_t* flags, uint8_t* frames, uint8_t* groups) {
    return file.ReadHeader(flags, frames, groups);
  }
};

TEST(LegacyReaderTest, EmptyFileIsATemplateWithoutFrames) {
  LegacyReader r({});
  EXPECT_TRUE(r.file.IsTemplateFile());
  uint16_t flags;
  uint8_t frames, groups;
  EXPECT_FALSE(r.Header(&flags, &frames, &groups));
  PlainPicture t, m, w, g;
  EXPECT_TRUE(r.file.ReadPictures(&t, &m, &w, &g));  // no chunks, nothing read
  OpenTemplateOutcome o = OpenTemplateBytes({}, "x.v4a");
  EXPECT_FALSE(o.ok());
  EXPECT_EQ(o.message, kFormatErrorMessage);
}

TEST(LegacyReaderTest, WatermarkAfterTheFramesIsReadButNotAnnounced) {
  LegacyBuilder b;
  b.Chunk(0xAAE3, JpegOf(FlatPicture(16, 16, 24, 100).image()));
  b.Chunk(0xAAE4, JpegOf(FlatPicture(16, 16, 8, 255).image()));
  b.SingleGroup({{1, 2, 0, 0, 3, 4}});
  b.Chunk(0xAAE5, JpegOf(FlatPicture(16, 16, 8, 200).image()));
  LegacyReader r(b.out.data);
  uint16_t flags = 9;
  uint8_t frames = 0, groups = 0;
  ASSERT_TRUE(r.Header(&flags, &frames, &groups)) << r.file.last_error();
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(groups, 1);
  PlainPicture t, m, w, g;
  ASSERT_TRUE(r.file.ReadPictures(&t, &m, &w, &g)) << r.file.last_error();
  EXPECT_EQ(w.image().width, 1664);
  OpenTemplateOutcome o = OpenTemplateBytes(b.out.data, "x.v4a");
  ASSERT_TRUE(o.ok()) << o.detail;
  EXPECT_FALSE(o.opened->watermark);
  EXPECT_TRUE(o.opened->tags.empty());
  EXPECT_FALSE(o.opened->thumbnail);
  EXPECT_EQ(o.opened->printer, 0);
  EXPECT_EQ(o.opened->paper, 0);
}

TEST(LegacyReaderTest, WatermarkIs1664WideAndTwoLevelled) {
  struct Case {
    int32_t width;
    int32_t from;  // decoded column of result column 0 (negative: padding first)
  } cases[] = {{1200, -232}, {2000, 168}, {1664, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // Bands of 8 columns at 60 and 240, either side of the 160 threshold.
    PlainPicture stored =
        test::MakePicture(c.width, 8, 8, [](int x, int, int) { return (x / 8) % 3 ? 240 : 60; });
    LegacyBuilder b;
    b.Chunk(0xAAE5, JpegOf(stored.image()));
    LegacyReader r(b.out.data);
    PlainPicture t, m, w, g;
    ASSERT_TRUE(r.file.ReadPictures(&t, &m, &w, &g)) << r.file.last_error();
    ASSERT_EQ(w.image().width, 1664);
    ASSERT_EQ(w.image().height, 8);
    for (int y : {0, 7}) {
      for (int x = 0; x < 1664; ++x) {
        int source = x + c.from;
        int expected = source < 0 || source >= c.width ? 210
                       : stored.Row(y)[source] <= 160  ? 110
                                                       : 210;
        ASSERT_EQ(w.Row(y)[x], expected) << x;
      }
    }
  }
}

TEST(LegacyReaderTest, MultiGroupCountsAreChecked) {
  struct Case {
    const char* name;
    std::vector<uint8_t> counts;
    bool header, frames;
  } cases[] = {
      {"G = 5", {1, 1, 1, 1, 1}, false, false},
      {"200 + 100 frames", {200, 100}, true, false},  // the header's 8-bit sum is 44
      {"2 + 1 frames", {2, 1}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<LegacyFrame>> groups;
    for (uint8_t n : c.counts) groups.emplace_back(n, LegacyFrame{1, 1, 0, 0, 2, 2});
    LegacyBuilder b;
    b.MultiGroup(groups);
    LegacyReader r(b.out.data);
    uint16_t flags;
    uint8_t frames, group_count;
    EXPECT_EQ(r.Header(&flags, &frames, &group_count), c.header) << r.file.last_error();
    std::vector<FrameRecord> records;
    EXPECT_EQ(r.file.ReadFrames(&records, 1632), c.frames) << r.file.last_error();
    EXPECT_EQ(records.empty(), !c.frames);
  }
}

TEST(LegacyReaderTest, MultiGroupRecordsComeFromEachGroupsOffset) {
  LegacyBuilder b;
  b.Chunk(0x0001, {0, 0, 0, 0});
  b.MultiGroup({{{10, 20, 0, 0, 5, 6}, {30, 40, 0, 2, 7, 8}}, {{50, 60, 9, 0x0103, 1, 2}}});
  LegacyReader r(b.out.data);
  uint16_t flags;
  uint8_t frames, groups;
  ASSERT_TRUE(r.Header(&flags, &frames, &groups));
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(groups, 2);
  // Legacy frames never get the sticker margin.
  ASSERT_TRUE(r.file.SetKind(0, 3));
  std::vector<FrameRecord> records;
  ASSERT_TRUE(r.file.ReadFrames(&records, 1632)) << r.file.last_error();
  EXPECT_EQ(records, (std::vector<FrameRecord>{
                         {10, 20, 15, 26, 1, 0}, {30, 40, 37, 48, 1, 2}, {50, 60, 51, 62, 2, 3}}));
}

TEST(LegacyReaderTest, SingleGroupRecord) {
  LegacyBuilder b;
  b.SingleGroup({{10, 20, 0, 0x0107, 300, 400}});
  LegacyReader r(b.out.data);
  std::vector<FrameRecord> records;
  ASSERT_TRUE(r.file.ReadFrames(&records, 1));
  EXPECT_EQ(records, (std::vector<FrameRecord>{{10, 20, 310, 420, 1, 7}}));
}

TEST(LegacyReaderTest, FrameChunksThatCannotBeRead) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  LegacyBuilder zero;
  zero.SingleGroup({});
  LegacyBuilder wrong_entry;
  wrong_entry.MultiGroup({{{1, 1, 0, 0, 1, 1}}, {{2, 2, 0, 0, 1, 1}}});
  wrong_entry.out.data[6 + 1 + 2 + 24 + 6 + 1] = 0x07;  // second entry's tag 0xAB09 -> 0xAB07
  LegacyBuilder no_frames;
  no_frames.Chunk(0xAAE3, {1, 2, 3});
  Case cases[] = {{"frame count 0", zero.out.data},
                  {"wrong group entry tag", wrong_entry.out.data},
                  {"no frame chunk", no_frames.out.data}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LegacyReader r(c.bytes);
    std::vector<FrameRecord> records;
    EXPECT_FALSE(r.file.ReadFrames(&records, 1632));
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(r.file.last_error().empty());
  }
}

TEST(LegacyReaderTest, PictureDepths) {
  struct Case {
    const char* name;
    uint16_t tag;
    int bits;
    bool accepted;
  } cases[] = {
      {"colour template", 0xAAE3, 24, true},   {"grey template", 0xAAE3, 8, true},
      {"grey mask", 0xAAE4, 8, true},          {"colour mask", 0xAAE4, 24, false},
      {"colour watermark", 0xAAE5, 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LegacyBuilder b;
    b.Chunk(c.tag, JpegOf(FlatPicture(16, 8, c.bits, 50).image()));
    LegacyReader r(b.out.data);
    PlainPicture t, m, w;
    PlainPicture gold = FlatPicture(4, 4, 8, 1);
    EXPECT_EQ(r.file.ReadPictures(&t, &m, &w, &gold), c.accepted);
    EXPECT_TRUE(gold);  // the legacy layout has no gold and leaves the caller's alone
    if (c.accepted) {
      const PlainPicture& got = c.tag == 0xAAE3 ? t : m;
      EXPECT_EQ(got.image().bits, c.bits);
      EXPECT_EQ(got.image().width, 16);
    }
  }
}

}  // namespace
}  // namespace lumo
