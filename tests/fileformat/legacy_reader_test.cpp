/*
 * Checks how the legacy layout, a run of chunks with tag, big-endian length and data, is turned
 * into a header, pictures and frame records. LegacyBuilder makes the bytes, LegacyReader opens
 * them from memory, and each test then calls the read methods it needs, which work independently
 * of each other. Some tests also pass the bytes through OpenTemplateBytes to see what is left once
 * a whole template is opened. Several inputs are accepted by one read method and refused by
 * another, so the results are checked one by one.
 */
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

// Opens the bytes under a name ending in V4A, since the name and not the content selects the
// legacy layout. The checks are EXPECT because the fatal ASSERT forms cannot be used in a
// constructor.
struct LegacyReader {
  TemplateFile file{nullptr};
  explicit LegacyReader(const std::vector<uint8_t>& bytes) {
    EXPECT_TRUE(file.OpenMemory(bytes, "old.V4A"));
    EXPECT_TRUE(file.legacy());
  }
};

TEST(LegacyReaderTest, EmptyFileIsATemplateWithoutFrames) {
  LegacyReader r({});
  EXPECT_TRUE(r.file.IsTemplateFile());
  // With no chunks the header fails although the file counts as a template and reading its
  // pictures succeeds with none found. Opening as a whole therefore fails too, with the format
  // message.
  EXPECT_FALSE(r.file.ReadHeader());
  auto pictures = r.file.ReadPictures();  // no chunks, nothing read
  ASSERT_TRUE(pictures);
  EXPECT_FALSE(pictures->template_picture);
  EXPECT_FALSE(pictures->mask);
  OpenTemplateOutcome o = OpenTemplateBytes({}, "x.v4a");
  EXPECT_FALSE(o.ok());
  EXPECT_EQ(o.message, kFormatErrorMessage);
}

TEST(LegacyReaderTest, WatermarkAfterTheFramesIsReadButNotAnnounced) {
  LegacyBuilder b;
  b.Chunk(0xAAE3, JpegOf(FlatPicture(16, 16, 24, 100).image()));
  b.Chunk(0xAAE4, JpegOf(FlatPicture(16, 16, 8, 255).image()));
  b.SingleGroup({{1, 2, 0, 0, 3, 4}});
  // The order matters: a watermark chunk placed after the frame chunk leaves the header flags at
  // 0, and the opened template then has no watermark even though ReadPictures returns it.
  b.Chunk(0xAAE5, JpegOf(FlatPicture(16, 16, 8, 200).image()));
  LegacyReader r(b.out.data);
  auto header = r.file.ReadHeader();
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(header->flags, 0);
  EXPECT_EQ(header->frame_count, 1);
  EXPECT_EQ(header->group_count, 1);
  auto pictures = r.file.ReadPictures();
  ASSERT_TRUE(pictures) << pictures.error();
  EXPECT_EQ(pictures->watermark.image().width, 1664);
  OpenTemplateOutcome o = OpenTemplateBytes(b.out.data, "x.v4a");
  ASSERT_TRUE(o.ok()) << o.detail;
  EXPECT_FALSE(o.opened->watermark);
  EXPECT_TRUE(o.opened->tags.empty());
  EXPECT_FALSE(o.opened->thumbnail);
  EXPECT_EQ(o.opened->printer, 0);
  EXPECT_EQ(o.opened->paper, 0);
}

TEST(LegacyReaderTest, WatermarkIs1664WideAndTwoLevelled) {
  // The stored picture is centred: at 1200 wide, (1664 - 1200) / 2 = 232 columns of padding come
  // first, and at 2000 wide, (2000 - 1664) / 2 = 168 columns are cut from the left.
  struct Case {
    int32_t width;
    int32_t from;  // decoded column of result column 0 (negative: padding first)
  } cases[] = {{1200, -232}, {2000, 168}, {1664, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // Bands of 8 columns at 60 and 240, either side of the 160 threshold.
    PlainPicture stored =
        test::MakePicture(c.width, 8, 8, [](int x, int, int) { return (x / 8) % 3 ? 240 : 60; });
    // The bands are as wide as a JPEG block, so each block is flat and survives the lossy coding
    // well enough to compare against the picture before encoding.
    LegacyBuilder b;
    b.Chunk(0xAAE5, JpegOf(stored.image()));
    LegacyReader r(b.out.data);
    auto pictures = r.file.ReadPictures();
    ASSERT_TRUE(pictures) << pictures.error();
    const PlainPicture& w = pictures->watermark;
    ASSERT_EQ(w.image().width, 1664);
    ASSERT_EQ(w.image().height, 8);
    for (int y : {0, 7}) {
      for (int x = 0; x < 1664; ++x) {
        int source = x + c.from;
        // Padding takes the light level 210. Inside the picture, values up to 160 become 110 and
        // the rest 210, so band 60 gives 110 and band 240 gives 210.
        int expected = source < 0 || source >= c.width ? 210
                       : stored.Row(y)[source] <= 160  ? 110
                                                       : 210;
        ASSERT_EQ(w.Row(y)[x], expected) << x;
      }
    }
  }
}

TEST(LegacyReaderTest, MultiGroupCountsAreChecked) {
  // The header and the frame list apply different checks. 200 + 100 = 300 wraps to 44 in 8 bits,
  // which the header accepts, while ReadFrames refuses the list.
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
    auto header = r.file.ReadHeader();
    EXPECT_EQ(header.ok(), c.header) << header.error();
    auto records = r.file.ReadFrames(1632);
    EXPECT_EQ(records.ok(), c.frames) << records.error();
    if (records) {
      EXPECT_FALSE(records->empty());
    }
  }
}

TEST(LegacyReaderTest, MultiGroupRecordsComeFromEachGroupsOffset) {
  // The leading chunk takes 10 bytes, so absolute offsets differ from offsets within the group
  // chunk. The first group's records start at 10 + 6 + 27 + 12 = 55 and the second's at 55 + 24 =
  // 79.
  LegacyBuilder b;
  b.Chunk(0x0001, {0, 0, 0, 0});
  b.MultiGroup({{{10, 20, 0, 0, 5, 6}, {30, 40, 0, 2, 7, 8}}, {{50, 60, 9, 0x0103, 1, 2}}});
  LegacyReader r(b.out.data);
  auto header = r.file.ReadHeader();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame_count, 3);
  EXPECT_EQ(header->group_count, 2);
  // Legacy frames never get the sticker margin.
  ASSERT_TRUE(r.file.SetKind(0, 3));
  auto records = r.file.ReadFrames(1632);
  // Width and height become right and bottom, as in 10 + 5 = 15 and 20 + 6 = 26. The group number
  // is the group's position counted from 1, the unused field 9 is dropped, and 0x0103 keeps only
  // its low byte, 3.
  ASSERT_TRUE(records) << records.error();
  EXPECT_EQ(*records, (std::vector<FrameRecord>{
                          {10, 20, 15, 26, 1, 0}, {30, 40, 37, 48, 1, 2}, {50, 60, 51, 62, 2, 3}}));
}

TEST(LegacyReaderTest, SingleGroupRecord) {
  LegacyBuilder b;
  b.SingleGroup({{10, 20, 0, 0x0107, 300, 400}});
  LegacyReader r(b.out.data);
  // The argument is 1 here and 1632 in the other tests, yet legacy positions are stored as plain
  // left and top and come out unchanged.
  auto records = r.file.ReadFrames(1);
  ASSERT_TRUE(records);
  EXPECT_EQ(*records, (std::vector<FrameRecord>{{10, 20, 310, 420, 1, 7}}));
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
  // The sum walks over the chunk header, group count, two frame counts, 12 filler bytes per group
  // and the first entry, then 1 more to the low byte of the big-endian tag: index 40.
  wrong_entry.out.data[6 + 1 + 2 + 24 + 6 + 1] = 0x07;  // second entry's tag 0xAB09 -> 0xAB07
  LegacyBuilder no_frames;
  no_frames.Chunk(0xAAE3, {1, 2, 3});
  Case cases[] = {{"frame count 0", zero.out.data},
                  {"wrong group entry tag", wrong_entry.out.data},
                  {"no frame chunk", no_frames.out.data}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LegacyReader r(c.bytes);
    auto records = r.file.ReadFrames(1632);
    EXPECT_FALSE(records);
    EXPECT_FALSE(records.error().empty());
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
    auto pictures = r.file.ReadPictures();
    EXPECT_EQ(pictures.ok(), c.accepted);
    if (pictures) {
      EXPECT_FALSE(pictures->gold);  // the legacy layout has no gold
      // The refused watermark never gets here, so any tag other than the template's is the mask's.
      const PlainPicture& got = c.tag == 0xAAE3 ? pictures->template_picture : pictures->mask;
      EXPECT_EQ(got.image().bits, c.bits);
      EXPECT_EQ(got.image().width, 16);
    }
  }
}

}  // namespace
}  // namespace lumo
