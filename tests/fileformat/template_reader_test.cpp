/*
 * Builds template files in memory, reads them back through TemplateFile or through the whole
 * opener, and checks the header, tag table, pictures, frames and member blocks. A test takes its
 * bytes from SampleFile or from a TemplateBuilder whose streams and frames it changes, and may
 * patch single bytes at offsets from the built block map. Reader opens the bytes and Pictures
 * collects the decoded pictures or the error text. SetKind has to come before the pictures and
 * frames are read, because the kind decides whether the sticker band is taken off. Levels straight
 * out of a JPEG are compared within 2.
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
using test::SampleFile;
using test::SampleShape;
using test::StoredFrame;

// A reader on bytes, as the opener would have it after OpenFile.
struct Reader {
  TemplateFile file{nullptr};
  // The check is an EXPECT because an ASSERT returns from its function, which a constructor does
  // not allow. After a failure here the test still runs on, with a file that did not open.
  Reader(const std::vector<uint8_t>& bytes, std::string_view name = "x.w4a") {
    EXPECT_TRUE(file.OpenMemory(bytes, name));
  }
};

// Inherits the picture fields so that a test can name them directly, and adds the error text of a
// failed read.
struct Pictures : TemplatePictures {
  std::string error;
  bool Read(TemplateFile& file) {
    Result<TemplatePictures> read = file.ReadPictures();
    if (!read) {
      error = read.error();
      return false;
    }
    // Only the base part is assigned, and only on success; after a failed read the pictures are as
    // empty as they were constructed.
    static_cast<TemplatePictures&>(*this) = std::move(*read);
    return true;
  }
};

// The bits divided by 8 are the bytes per pixel: x = 5 in a 24-bit picture is byte 15 + c, in an
// 8-bit one byte 5. Leave c at 0 for 8-bit pictures.
int Level(const PlainPicture& p, int x, int y, int c = 0) {
  return p.image().Row(y)[x * (p.image().bits / 8) + c];
}

TEST(TemplateReaderTest, MagicIsBigEndian) {
  std::vector<uint8_t> good = SampleFile();
  struct Case {
    const char* name;
    std::vector<uint8_t> start;
    bool accepted;
  } cases[] = {
      {"54 50", {0x54, 0x50}, true},
      {"50 54 (wrong byte order)", {0x50, 0x54}, false},
      {"one byte", {0x54}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = c.start;
    // The rest comes from a good file, so the swapped case differs from an accepted one in the
    // magic alone. The shorter starts stay as they are and test the length.
    if (c.start.size() == 2) bytes.insert(bytes.end(), good.begin() + 2, good.end());
    Reader r(bytes);
    Status magic = r.file.IsTemplateFile();
    EXPECT_EQ(magic.ok(), c.accepted) << magic.message();
    if (!c.accepted) {
      EXPECT_FALSE(magic.message().empty());
    }
  }
}

TEST(TemplateReaderTest, HeaderFlagsAreBigEndianCountsAreBytes) {
  std::vector<uint8_t> bytes = SampleFile({.watermark_width = 48, .gold_width = 48});
  Reader r(bytes);
  auto header = r.file.ReadHeader();
  ASSERT_TRUE(header);
  // Bit 0 stands for the watermark and bit 1 for the gold, so both together give 3. The stored
  // bytes are 00 03; read in the other order they would be 768.
  EXPECT_EQ(header->flags, 3);
  EXPECT_EQ(header->frame_count, 2);
  EXPECT_EQ(header->group_count, 1);
  EXPECT_EQ(bytes[2], 0x00);
  EXPECT_EQ(bytes[3], 0x03);
}

struct KindCase {
  const char* name;
  int32_t printer, paper, orientation;
  // Whether this kind stores the 40-row white band above the page.
  bool margin;
};

class EveryKindTest : public ::testing::TestWithParam<KindCase> {};

// The opener gets nothing but bytes and a name, so the extension alone must lead to the kind, in
// either letter case. The name a.tpl is expected to give the same kind as a.w4a.
TEST_P(EveryKindTest, OpensWithTheKindOfItsName) {
  const KindCase& k = GetParam();
  // Sticker kinds store 40 more rows than the page, and their frames 40 rows lower.
  int32_t rows = k.margin ? 104 : 64;
  // With a margin the first frame is stored at top 56 and must come back at 16. The builder takes
  // width and height, the record right and bottom: 8 + 16 = 24 and 16 + 24 = 40.
  int32_t shift = k.margin ? 40 : 0;
  std::vector<uint8_t> bytes =
      SampleFile({.height = rows,
                  .watermark_width = 64,
                  .gold_width = 48,
                  .frames = {{8, 16 + shift, 16, 24, 1, 3}, {24, 8 + shift, 16, 16, 2, 0}}});
  OpenTemplateOutcome o = OpenTemplateBytes(bytes, k.name);
  ASSERT_TRUE(o.ok()) << o.detail;
  const OpenedTemplate& t = *o.opened;
  EXPECT_EQ(Index(t.printer), k.printer);
  EXPECT_EQ(Index(t.paper), k.paper);
  EXPECT_EQ(Index(t.orientation), k.orientation);
  EXPECT_EQ(t.template_picture.image().width, 48);
  EXPECT_EQ(t.template_picture.image().height, 64);
  EXPECT_EQ(t.template_picture.image().bits, 24);
  EXPECT_EQ(t.mask.image().height, 64);
  EXPECT_EQ(t.mask.image().bits, 8);
  // The watermark and gold carry no margin.
  EXPECT_EQ(t.watermark.image().width, 48);
  // Nothing is cut from these two: for a sticker kind they keep 104 rows while the template goes
  // down to 64.
  EXPECT_EQ(t.watermark.image().height, rows);
  EXPECT_EQ(t.gold.image().height, rows);
  ASSERT_EQ(t.frames.size(), 2u);
  EXPECT_EQ(t.frames[0], (FrameRecord{8, 16, 24, 40, 1, 3}));
  EXPECT_EQ(t.frames[1], (FrameRecord{24, 8, 40, 24, 2, 0}));
  EXPECT_EQ(t.thumbnail.image().width, 160);
  EXPECT_EQ(t.thumbnail.image().height, 120);
  // Three fixed entries, one each for watermark and gold, two for the frames, and two for each of
  // the two groups: 3 + 2 + 2 + 4 = 11.
  EXPECT_EQ(t.tags.size(), 11u);
}

// The test name is the file name without its first two characters, since gtest does not accept a
// dot in a name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryKindTest,
    ::testing::Values(KindCase{"a.w4a", 0, 0, 1, false}, KindCase{"a.W4B", 0, 1, 1, false},
                      KindCase{"a.w4c", 0, 2, 1, true}, KindCase{"a.w4d", 0, 3, 1, true},
                      KindCase{"a.v5a", 1, 0, 2, false}, KindCase{"a.v5f", 1, 1, 1, false},
                      KindCase{"a.v5j", 1, 2, 1, false}, KindCase{"a.v5d", 1, 3, 1, false},
                      KindCase{"a.v1a", 2, 0, 1, false}, KindCase{"a.tpl", 0, 0, 1, false}),
    [](const auto& param_info) { return std::string(param_info.param.name).substr(2); });

TEST(TemplateReaderTest, StickerMarginIsRemovedOnlyWithTheKind) {
  // Stored rows 0-39 are the white band, then the page.
  test::TemplateBuilder b;
  b.thumbnail = JpegOf(FlatPicture(160, 120, 24, 0).image());
  auto banded = [](int bits) {
    return test::MakePicture(16, 56, bits, [](int, int y, int) { return y < 40 ? 255 : 48; });
  };
  b.template_stream = JpegOf(banded(24).image(), 100);
  b.mask_stream = JpegOf(banded(8).image(), 100);
  b.frames = {{2, 44, 8, 8, 1, 0}};
  // Frame positions are packed with this width, so it has to equal the width passed to ReadFrames
  // below.
  b.stored_width = 16;
  std::vector<uint8_t> bytes = b.Build().bytes;
  struct Case {
    int32_t printer, paper;
    // A printer of -1 means that SetKind is not called. The case 1, 2 shows that the paper number
    // alone does not decide: the band goes only for papers 2 and 3 of printer 0.
    int32_t rows, frame_top;
  } cases[] = {{0, 2, 16, 4}, {0, 3, 16, 4}, {-1, -1, 56, 44}, {0, 1, 56, 44}, {1, 2, 56, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "printer " << c.printer << " paper " << c.paper);
    // The name is that of a sticker file each time, yet the unset kind keeps its 56 rows: reading
    // goes by SetKind, not by the name.
    Reader r(bytes, "x.w4d");
    if (c.printer >= 0) {
      ASSERT_TRUE(r.file.SetKind(PrinterModel(c.printer), PaperKind(c.paper)));
    }
    Pictures p;
    ASSERT_TRUE(p.Read(r.file)) << p.error;
    for (const PlainPicture* picture : {&p.template_picture, &p.mask}) {
      ASSERT_EQ(picture->image().height, c.rows);
      // The top row tells whether the band is gone: 48 is the page, 255 the band. The last row is
      // page either way.
      EXPECT_NEAR(Level(*picture, 5, 0), c.rows == 16 ? 48 : 255, 2);
      EXPECT_NEAR(Level(*picture, 5, c.rows - 1), 48, 2);
    }
    auto frames = r.file.ReadFrames(16);
    ASSERT_TRUE(frames) << frames.error();
    EXPECT_EQ((*frames)[0].top, c.frame_top);
    EXPECT_EQ((*frames)[0].bottom, c.frame_top + 8);
  }
}

// Columns in bands of 8, alternating dark and light, so that each band decodes flat.
PlainPicture Bands(int width, int height) {
  return test::MakePicture(width, height, 8,
                           [](int x, int, int) { return (x / 8) % 2 ? 230 : 30; });
}

TEST(TemplateReaderTest, WatermarkAndGoldAreFittedToTheTemplateWidth) {
  struct Case {
    const char* name;
    int32_t stored_width;
    // Half the difference in width is cut or padded on each side: (1664 - 1632) / 2 = 16 columns
    // are cut, (1600 - 1632) / 2 = -16 means 16 columns of padding.
    int32_t from;  // stored column of result column 0 (negative: padding first)
  } cases[] = {{"1664 wide", 1664, 16}, {"1600 wide", 1600, -16}, {"1632 wide", 1632, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemplateBuilder b = test::SampleBuilder({.width = 1632, .height = 8, .frames = {}});
    PlainPicture stored = Bands(c.stored_width, 8);
    b.watermark_stream = JpegOf(stored.image(), 100);
    // One stream serves both, so each column can be checked as a level in the watermark and
    // against the foil threshold in the gold.
    b.gold_stream = b.watermark_stream;
    b.frames = {{0, 0, 4, 4, 1, 0}};
    const std::vector<uint8_t> bytes = b.Build().bytes;
    Reader r(bytes);
    Pictures p;
    ASSERT_TRUE(p.Read(r.file)) << p.error;
    ASSERT_EQ(p.watermark.image().width, 1632);
    ASSERT_EQ(p.gold.image().width, 1632);
    // Side by side, each stream on a thread, the same pictures.
    Reader side(bytes);
    side.file.DecodeInParallel(true);
    Pictures q;
    ASSERT_TRUE(q.Read(side.file)) << q.error;
    for (auto [one, other] : {std::pair{&p.template_picture, &q.template_picture},
                              {&p.mask, &q.mask},
                              {&p.watermark, &q.watermark},
                              {&p.gold, &q.gold}})
      EXPECT_TRUE(test::SamePixels(one->image(), other->image()));
    for (int x = 0; x < 1632; ++x) {
      // For the 1600 wide stream, columns 0 to 15 give a negative source and columns from 1616 on
      // a source of 1600 or more; both are padding.
      int source = x + c.from;
      bool pad = source < 0 || source >= c.stored_width;
      int level = pad ? -1 : stored.Row(3)[source];
      int watermark = Level(p.watermark, x, 3);
      int gold = Level(p.gold, x, 3);
      if (pad) {
        // Compared exactly, because the padding is added after decoding and carries no JPEG error.
        ASSERT_EQ(watermark, 210) << x;
        ASSERT_EQ(gold, 0) << x;  // padded with 255, which is foil in stored form
      } else {
        ASSERT_NEAR(watermark, level, 2) << x;
        ASSERT_EQ(gold, level <= 20 ? 255 : 0) << x;
      }
    }
  }
}

TEST(TemplateReaderTest, GoldLevelsUpTo20AreNoFoil) {
  test::TemplateBuilder b = test::SampleBuilder({.width = 32, .height = 8});
  const uint8_t levels[] = {0, 20, 21, 255};
  // Each level fills a band of 8 columns, the width of a JPEG block, so that at quality 100 the
  // neighbours 20 and 21 stay apart.
  PlainPicture gold = test::MakePicture(32, 8, 8, [&](int x, int, int) { return levels[x / 8]; });
  b.gold_stream = JpegOf(gold.image(), 100);
  Reader r(b.Build().bytes);
  Pictures p;
  ASSERT_TRUE(p.Read(r.file)) << p.error;
  // Reading turns the stored form round: low levels become 255, no foil, and higher ones 0, foil.
  const int expected[] = {255, 255, 0, 0};
  for (int band = 0; band < 4; ++band) {
    SCOPED_TRACE(int(levels[band]));
    for (int x = band * 8; x < band * 8 + 8; ++x) EXPECT_EQ(Level(p.gold, x, 4), expected[band]);
  }
}

TEST(TemplateReaderTest, FramePositionGivesLeftAndTop) {
  // P = (100 + 240 x 1632) x 2 = 783,560.
  test::TemplateBuilder b = test::SampleBuilder({});
  b.frames = {{100, 240, 400, 500, 1, 9}};
  b.stored_width = 1632;
  std::vector<uint8_t> bytes = b.Build().bytes;
  EXPECT_EQ(ReadLE32(bytes.data() + b.Build().blocks.at(0xABE5)), 783560u);
  // The same bytes are read under two kinds. Only the sticker paper takes 40 rows off, so the
  // stored top of 240 becomes 200.
  for (auto [name, paper, top] : {std::tuple{"x.w4a", 0, 240}, std::tuple{"x.w4c", 2, 200}}) {
    SCOPED_TRACE(name);
    Reader r(bytes, name);
    ASSERT_TRUE(r.file.SetKind(kPrinterKxR900, PaperKind(paper)));
    auto frames = r.file.ReadFrames(1632);
    ASSERT_TRUE(frames) << frames.error();
    EXPECT_EQ((*frames)[0], (FrameRecord{100, top, 500, top + 500, 1, 9}));
  }
}

// The header check lets a count of zero pass and ReadFrames refuses it, which the opener then
// reports as a format error.
TEST(TemplateReaderTest, FrameCountZeroPassesTheHeaderButNotTheFrames) {
  std::vector<uint8_t> bytes = SampleFile({.frames = {}});
  Reader r(bytes);
  auto header = r.file.ReadHeader();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame_count, 0);
  EXPECT_FALSE(r.file.ReadFrames(48));
  OpenTemplateOutcome o = OpenTemplateBytes(bytes, "x.w4a");
  EXPECT_FALSE(o.ok());
  EXPECT_EQ(o.message, kFormatErrorMessage);
}

// A stored position splits into column and row only with the picture's width, so a width of 0 is
// refused, as is a file that was never opened.
TEST(TemplateReaderTest, ReadFramesNeedsAStoredWidthAndAnOpenFile) {
  Reader r(SampleFile());
  EXPECT_FALSE(r.file.ReadFrames(0));
  EXPECT_TRUE(r.file.ReadFrames(48));
  TemplateFile closed(nullptr);
  EXPECT_FALSE(closed.ReadFrames(48));
}

TEST(TemplateReaderTest, MemberBlocks) {
  // Frames of groups A and C only: B's member block is 01 00.
  test::TemplateBuilder b = test::SampleBuilder({});
  b.frames = {{0, 0, 4, 4, 1, 0}, {8, 8, 4, 4, 3, 0}, {16, 16, 4, 4, 1, 0}};
  test::BuiltTemplate built = b.Build();
  uint32_t group_b = built.blocks.at(0xAD01), group_c = built.blocks.at(0xAD02);
  ASSERT_EQ(built.bytes[group_b], 1);
  ASSERT_EQ(built.bytes[group_b + 1], 0);
  struct Case {
    const char* name;
    // Offset 0 means no patch. It is free for this, since the magic is there and no case changes
    // it.
    uint32_t at;
    uint8_t value;
    bool accepted;
  } cases[] = {
      {"as written: B has no frames", 0, 0, true},
      {"a member index of F", group_c + 2, 3, false},
      {"a member index of F - 1", group_c + 2, 2, true},
      {"the highest group without frames", group_c + 1, 0, false},
      {"a count above F", group_c + 1, 4, false},
  };
  // A member block is the group's index, a count, then that many frame indices, so C's block is 02
  // 01 01. With three frames, index 3 is out of range. Index 2 passes although that frame is in
  // group A: the range is checked, not the membership.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = built.bytes;
    if (c.at != 0) bytes[c.at] = c.value;
    Reader r(bytes);
    auto frames = r.file.ReadFrames(48);
    EXPECT_EQ(frames.ok(), c.accepted) << frames.error();
    if (c.accepted && c.at == 0) {
      ASSERT_EQ(frames->size(), 3u);
      EXPECT_EQ((*frames)[0].group, 1);
      EXPECT_EQ((*frames)[1].group, 3);
      EXPECT_EQ((*frames)[2].group, 1);
    }
  }
}

TEST(TemplateReaderTest, ThumbnailIsReadSeventyBytesIntoItsBlock) {
  test::TemplateBuilder b = test::SampleBuilder({});
  // The stream starts after 4 bytes of length and 66 bytes of segment header. Filling the header
  // with 0xEE must not change what is read.
  b.thumbnail = JpegOf(FlatPicture(160, 120, 24, 70).image());
  test::BuiltTemplate built = b.Build();
  uint32_t block = built.blocks.at(0xAAE0);
  // The segment header between the length and the stream is not interpreted.
  for (uint32_t i = block + 4; i < block + 70; ++i) built.bytes[i] = 0xEE;
  Reader r(built.bytes);
  auto thumbnail = r.file.ReadThumbnail();
  ASSERT_TRUE(thumbnail) << thumbnail.error();
  EXPECT_EQ(thumbnail->image().width, 160);
  EXPECT_EQ(thumbnail->image().height, 120);
  EXPECT_EQ(thumbnail->image().bits, 24);
  EXPECT_NEAR(Level(*thumbnail, 80, 60, 1), 70, 2);
  // Not from a v4a file, which has no thumbnail.
  Reader legacy(test::SampleLegacyFile(), "x.v4a");
  auto none = legacy.file.ReadThumbnail();
  EXPECT_FALSE(none);
  EXPECT_EQ(none.code(), StatusCode::kFailed);
}

// The template may be colour or grey, but the mask and the watermark have to be 8-bit.
TEST(TemplateReaderTest, PictureDepths) {
  struct Case {
    const char* name;
    int template_bits, mask_bits, watermark_bits;
    bool accepted;
  } cases[] = {
      {"colour template", 24, 8, 8, true},
      {"grey template", 8, 8, 8, true},
      {"colour mask", 24, 24, 8, false},
      {"colour watermark", 24, 8, 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemplateBuilder b;
    b.thumbnail = JpegOf(FlatPicture(160, 120, 24, 0).image());
    b.template_stream = JpegOf(FlatPicture(16, 16, c.template_bits, 9).image());
    b.mask_stream = JpegOf(FlatPicture(16, 16, c.mask_bits, 9).image());
    b.watermark_stream = JpegOf(FlatPicture(16, 16, c.watermark_bits, 9).image());
    b.frames = {{0, 0, 4, 4, 1, 0}};
    b.stored_width = 16;
    Reader r(b.Build().bytes);
    Pictures p;
    EXPECT_EQ(p.Read(r.file), c.accepted) << p.error;
    if (c.accepted) {
      EXPECT_EQ(p.template_picture.image().bits, c.template_bits);
    } else {
      // One refused stream fails the whole read, so not even the template, which is fine by
      // itself, is handed out.
      EXPECT_FALSE(p.template_picture || p.mask || p.watermark || p.gold);
    }
  }
}

TEST(TemplateReaderTest, TagTableInFileOrder) {
  // One frame of group A, no watermark or gold: seven entries, the thumbnail at 49.
  test::TemplateBuilder b = test::SampleBuilder({.frames = {{0, 0, 4, 4, 1, 0}}});
  std::vector<uint8_t> bytes = b.Build().bytes;
  Reader r(bytes);
  auto tags = r.file.ReadTagTable();
  ASSERT_TRUE(tags);
  std::vector<uint16_t> order;
  for (const TagEntry& e : *tags) order.push_back(e.tag);
  EXPECT_EQ(order, (std::vector<uint16_t>{0xAAE0, 0xAAE1, 0xAAE2, 0xABE5, 0xABE6, 0xAC00, 0xAD00}));
  // The table follows the 7-byte header with 6 bytes per entry, so the first block starts at 7 + 6
  // x 7 = 49.
  EXPECT_EQ((*tags)[0].offset, 49u);
}

}  // namespace
}  // namespace lumo
