// The template file writers against the layout: tags, blocks, frame records, preview and group
// boxes, stored orientation, and reading back what they write.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "editor/open_template.h"
#include "fileformat/compose_save_page.h"
#include "fileformat/embedded_pictures.h"
#include "fileformat/stored_layout.h"
#include "fileformat/template_file.h"
#include "tests/fileformat/document_builder.h"
#include "tests/fileformat/writer_support.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::BuiltDocument;
using test::Contents;
using test::Flat;
using test::FolderNames;
using test::MaskWithHole;
using test::WalkBlocks;
using test::WrittenLayout;

// Plain numbers, so that the case tables can hold them; Document turns them into an Orientation.
constexpr int kPortrait = 1;
constexpr int kLandscape = 2;

// Undoes the packing of a frame record. A position is (left + top x ws) x 2, so for 783,560 and a
// width of 1632 a row counts 3264: the quotient 240 is the top, and half the remainder 200 is the
// left, 100. Byte 4 is the group index, and width and height follow it. `ws` must be the stored
// width, after any turn, not the page's.
Rect FrameListRect(const std::vector<uint8_t>& b, const WrittenLayout& l, int k, int32_t ws) {
  const uint8_t* p = &b[l.value.at(0xABE5) + 9 * size_t(k)];
  const uint32_t position = ReadLE32(p);
  const int32_t left = int32_t(position % (2 * uint32_t(ws)) / 2);
  const int32_t top = int32_t(position / (2 * uint32_t(ws)));
  return {left, top, left + ReadLE16(p + 5), top + ReadLE16(p + 7)};
}

// Four little-endian 16-bit values: left, top, right, bottom.
Rect RectAt(const std::vector<uint8_t>& b, size_t at) {
  return {ReadLE16(&b[at]), ReadLE16(&b[at + 2]), ReadLE16(&b[at + 4]), ReadLE16(&b[at + 6])};
}

class WriterTest : public test::MemoryTest {
 protected:
  // A width and height of 0 leave the page size to the kind, such as 1632 x 2448 for printer 0 and
  // paper 0. Small sizes keep a test quick where the size does not matter.
  BuiltDocument Document(int32_t printer, int32_t paper, int32_t orientation, int32_t width = 0,
                         int32_t height = 0) {
    BuiltDocument d =
        test::MakeDocument(memory(), printer, paper, Orientation(orientation), width, height);
    EXPECT_NE(d.document, nullptr);
    return d;
  }

  // Template (flat colour), mask with a hole per frame, and the frames.
  void Fill(BuiltDocument& d, const std::vector<std::pair<uint32_t, Rect>>& frames) {
    PlainPicture picture = Flat(d.width, d.height, 24, 180);
    PlainPicture mask = Flat(d.width, d.height, 8, 255);
    // The holes have to be cut before the mask is handed over with the template. Frames are added
    // afterwards in the order given, and that order is the frame index in the file.
    for (const auto& [group, rect] : frames) test::Cut(mask, rect);
    ASSERT_NE(d.AddTemplate(picture.get(), mask.get()), nullptr);
    // A failed ASSERT leaves Fill only; the calling test goes on with the frames added so far.
    for (const auto& [group, rect] : frames) ASSERT_NE(d.AddFrame(group, rect), nullptr);
  }

  // The base name is fixed, so a test that needs two files side by side has to use two extensions.
  std::string Path(const std::string& extension = "w4a") const {
    return scratch_.File("written." + extension);
  }

  // Writes and commits; the file's bytes, empty on failure.
  std::vector<uint8_t> Write(BuiltDocument& d, const std::string& path, int quality = 75) {
    TemplateFile file(&memory());
    EXPECT_TRUE(file.OpenFile(path.c_str(), FileAccess::kWrite));
    file.SetDocument(*d.document);
    // The kind comes from the document, not from the extension of the path; several tests write
    // other kinds to a w4a path. Document, kind and quality have to be set before WriteDocument.
    EXPECT_TRUE(file.SetKind(d.printer, d.paper));
    file.SetQuality(quality);
    if (Status written = file.WriteDocument(); !written) {
      ADD_FAILURE() << written.message();
      return {};
    }
    // The file appears under its path with the commit, so its contents are read only after it.
    Status committed = file.CommitFile();
    EXPECT_TRUE(committed) << committed.message();
    return Contents(path);
  }

  // Several tests list this folder to prove that a failed write leaves no file behind, so nothing
  // else should be put into it.
  test::ScratchFolder scratch_;
};

// ---- Tag table and block order ----

struct TableCase {
  const char* name;
  bool watermark;
  bool gold;
  // The numbers are 1-based: 1 is group A. The position in the list is the frame index.
  std::vector<int> groups;  // per frame, bottom up
  std::vector<uint16_t> tags;
};
// gtest finds this by argument-dependent lookup and prints the case's name instead of its bytes.
void PrintTo(const TableCase& c, std::ostream* out) {
  *out << c.name;
}

class TagTableTest : public WriterTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(TagTableTest, EntriesAndBlocksFollowTheLayout) {
  const TableCase& c = GetParam();
  BuiltDocument d = Document(0, 0, kPortrait, 96, 144);
  std::vector<std::pair<uint32_t, Rect>> frames;
  // Each frame is 22 rows high and starts 30 rows below the one before, so they never touch: with
  // three frames the last one ends at row 90 of 144.
  for (size_t k = 0; k < c.groups.size(); ++k)
    frames.push_back(
        {uint32_t(c.groups[k]), Rect{8, int32_t(8 + 30 * k), 48, int32_t(30 + 30 * k)}});
  Fill(d, frames);
  PlainPicture levels = Flat(96, 144, 8, 90);
  // The first argument chooses the layer: false adds the watermark, true the gold.
  if (c.watermark) {
    ASSERT_NE(d.AddLevelLayer(false, levels.image()), nullptr);
  }
  if (c.gold) {
    ASSERT_NE(d.AddLevelLayer(true, levels.image()), nullptr);
  }

  const std::vector<uint8_t> b = Write(d, Path());
  WrittenLayout l;
  ASSERT_TRUE(WalkBlocks(b, c.groups, &l));
  EXPECT_EQ(l.tags, c.tags);
  EXPECT_EQ(l.flags, (c.watermark ? 1 : 0) | (c.gold ? 2 : 0));
  EXPECT_EQ(l.frames, int(c.groups.size()));
  // The header counts up to the highest group in use, not the groups that have frames: {3, 1}
  // gives 3, and group B still gets its table entries.
  const int g = *std::max_element(c.groups.begin(), c.groups.end());
  EXPECT_EQ(l.groups, g);
  EXPECT_EQ(l.group_previews, g);
  // The thumbnail comes first, right behind the table: seven entries put it at 7 + 42 = 49, eleven
  // at 73.
  EXPECT_EQ(l.value[0xAAE0], 7 + 6 * c.tags.size());

  // Member blocks: the group's index, its count, the frame indices ascending.
  for (int i = 0; i < g; ++i) {
    SCOPED_TRACE(i);
    // For the groups {1, 2, 1} this builds 00 02 00 02 for A, which has frames 0 and 2, and 01 01
    // 01 for B.
    std::vector<uint8_t> expected = {uint8_t(i), 0};
    for (size_t k = 0; k < c.groups.size(); ++k) {
      if (c.groups[k] != i + 1) continue;
      expected.push_back(uint8_t(k));
      ++expected[1];
    }
    const size_t at = l.value[uint16_t(0xAD00 + i)];
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + expected.size())),
              expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TagTableTest,
    ::testing::Values(TableCase{"OneFrameOfGroupA",
                                false,
                                false,
                                {1},
                                {0xAAE0, 0xAAE1, 0xAAE2, 0xABE5, 0xABE6, 0xAC00, 0xAD00}},
                      TableCase{"WatermarkGoldTwoGroups",
                                true,
                                true,
                                {1, 2, 1},
                                {0xAAE0, 0xAAE1, 0xAAE2, 0xAAE3, 0xAAE4, 0xABE5, 0xABE6, 0xAC00,
                                 0xAC01, 0xAD00, 0xAD01}},
                      TableCase{"GroupsAAndCOnly",
                                false,
                                true,
                                {3, 1},
                                {0xAAE0, 0xAAE1, 0xAAE2, 0xAAE4, 0xABE5, 0xABE6, 0xAC00, 0xAC01,
                                 0xAC02, 0xAD00, 0xAD01, 0xAD02}},
                      TableCase{"OnlyGroupC",
                                false,
                                false,
                                {3},
                                {0xAAE0, 0xAAE1, 0xAAE2, 0xABE5, 0xABE6, 0xAC00, 0xAC01, 0xAC02,
                                 0xAD00, 0xAD01, 0xAD02}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(WriterTest, MissingGroupsPointAtTheNextBlock) {
  BuiltDocument d = Document(0, 0, kPortrait, 96, 144);
  Fill(d, {{3, {10, 10, 40, 50}}, {1, {50, 10, 80, 50}}});
  const std::vector<uint8_t> b = Write(d, Path());
  WrittenLayout l;
  ASSERT_TRUE(WalkBlocks(b, {3, 1}, &l));
  // Group B has no block: its entry holds where C's block starts.
  EXPECT_EQ(l.value[0xAC01], l.value[0xAC00] + 28);
  EXPECT_EQ(l.value[0xAC02], l.value[0xAC01]);

  BuiltDocument only_c = Document(0, 0, kPortrait, 96, 144);
  Fill(only_c, {{3, {10, 10, 40, 50}}});
  const std::vector<uint8_t> c = Write(only_c, Path("w4b"));
  // Reset first, because ReadLayout would append the second file's tags to the first one's.
  l = WrittenLayout();
  ASSERT_TRUE(WalkBlocks(c, {3}, &l));
  // With A and B both empty, their two entries and C's point at the one group block there is.
  EXPECT_EQ(l.value[0xAC00], l.value[0xAC02]);
  EXPECT_EQ(l.value[0xAC01], l.value[0xAC02]);
  // One frame: the two crop streams follow C's block, then 00 00, 01 00, 02 01 00.
  EXPECT_EQ(l.crops[0], l.value[0xAC02] + 28);
  const size_t members = l.value[0xAD00];
  EXPECT_EQ(std::vector<uint8_t>(c.begin() + long(members), c.end()),
            (std::vector<uint8_t>{0, 0, 1, 0, 2, 1, 0}));
}

TEST_F(WriterTest, ThumbnailSegmentWrapsA160By120Stream) {
  BuiltDocument d = Document(0, 0, kPortrait, 96, 144);
  Fill(d, {{1, {10, 10, 40, 50}}});
  const std::vector<uint8_t> b = Write(d, Path());
  WrittenLayout l;
  ASSERT_TRUE(WalkBlocks(b, {1}, &l));
  const size_t at = l.value[0xAAE0];
  const uint32_t length = ReadLE32(&b[at]);
  // The block's length covers the 66-byte segment header and the stream, so what is left after the
  // header is the stream's size.
  const uint32_t j = length - 66;
  // The length field inside the segment header leaves out the two marker bytes before it: 66 - 2 =
  // 64 header bytes plus the stream.
  EXPECT_EQ(ReadBE16(&b[at + 6]), j + 64);
  const std::array<uint8_t, 66> header = ThumbnailSegmentHeader(j);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin() + long(at + 4)));
  // The end marker must fall on the last counted byte, so no padding hides behind the stream.
  EXPECT_EQ(test::JpegEnd(b, at + 70), at + 70 + j);
  const PictureInfo info = test::StreamInfo(b, at + 70);
  EXPECT_EQ(info.width, 160);
  EXPECT_EQ(info.height, 120);
  EXPECT_EQ(info.bits, 24);
}

// ---- Frame records, stored orientation ----

TEST_F(WriterTest, StickerFrameRecordPreviewAndGroupFit) {
  // Follows one frame of 400 x 500 through the three places that describe it: the frame record,
  // the preview box and the group box.
  BuiltDocument d = Document(0, 2, kPortrait);  // w4c, 1632 x 2324
  ASSERT_EQ(d.height, 2324);
  Fill(d, {{1, {100, 200, 500, 700}}});
  const std::vector<uint8_t> b = Write(d, Path("w4c"));
  WrittenLayout l;
  ASSERT_TRUE(WalkBlocks(b, {1}, &l));
  const size_t record = l.value[0xABE5];
  // The band moves the frame from row 200 to 240 in the stored picture: (100 + 240 x 1632) x 2 =
  // 783,560. The byte after it holds the group as a 0-based index, so group 1 is 0.
  EXPECT_EQ(ReadLE32(&b[record]), 783560u);
  EXPECT_EQ(b[record + 4], 0);
  EXPECT_EQ(ReadLE16(&b[record + 5]), 400);
  EXPECT_EQ(ReadLE16(&b[record + 7]), 500);
  // Scaled by 228 / 2324 with fractions dropped, left 100 gives 9 plus a short offset of 1, and
  // right 500 gives 49 + 1 = 50. Top 200 gives 19, raised to the even 20, and bottom 700 gives 68.
  // The page's rows are used here, without the band: from row 240 the top would be 24.
  EXPECT_EQ(RectAt(b, l.value[0xABE6]), (Rect{10, 20, 50, 68}));
  const size_t group = l.value[0xAC00];
  // The square box has sides of 220, so the height decides: 220 / 500 = 0.44 and 400 x 0.44 = 176.
  // Centring adds (220 - 176) / 2 = 22 to the box's left edge of 8, which gives 30.
  EXPECT_EQ(ReadLE16(&b[group]), 176);
  EXPECT_EQ(ReadLE16(&b[group + 2]), 220);
  EXPECT_EQ(RectAt(b, group + 4), (Rect{30, 4, 206, 224}));
  EXPECT_EQ(RectAt(b, group + 12), (Rect{30, 4, 206, 224}));
  // The crops are scaled to the fitted size.
  for (uint32_t crop : l.crops) {
    const PictureInfo info = test::StreamInfo(b, crop);
    EXPECT_EQ(info.width, 176);
    EXPECT_EQ(info.height, 220);
  }
}

struct StoredCase {
  const char* name;
  PrinterModel printer;
  PaperKind paper;
  Orientation orientation;
  // Given on the page as the user sees it; `stored` is the same frame after the turn, the sticker
  // band and the rounding to even edges.
  Rect page_rect;
  Rect stored;
  // The template's height includes the 40 rows of a sticker band, as in 2324 + 40 = 2364. The
  // watermark has no band, but for printer 0 it is 32 columns wider than the template.
  int32_t stored_width, stored_height;  // template
  int32_t level_width, level_height;    // watermark
  // Where the page's top-left corner lands in the stored template.
  enum Corner { kTopLeft, kBottomLeft, kTopRight } corner;
};
void PrintTo(const StoredCase& c, std::ostream* out) {
  *out << c.name;
}

class StoredFormTest : public WriterTest, public ::testing::WithParamInterface<StoredCase> {};

// One case per way a page can be stored: as it is, with the band, and turned either way. The frame
// record and a dark corner in the decoded picture are checked separately, so that a frame turned
// differently from its picture is noticed.
TEST_P(StoredFormTest, PicturesAndFramesAreTurnedIntoThePrintersOrientation) {
  const StoredCase& c = GetParam();
  BuiltDocument d = Document(Index(c.printer), Index(c.paper), Index(c.orientation));
  // A dark corner tells where the page's top-left went.
  PlainPicture picture = Flat(d.width, d.height, 24, 220);
  // Rows of a 24-bit picture take three bytes per pixel, so this darkens a 64 x 64 square.
  for (int32_t y = 0; y < 64; ++y) std::memset(picture.Row(y), 20, 64 * 3);
  PlainPicture mask = MaskWithHole(d.width, d.height, c.page_rect);
  ASSERT_NE(d.AddTemplate(picture.get(), mask.get()), nullptr);
  ASSERT_NE(d.AddFrame(1, c.page_rect), nullptr);
  // The mask gets no hole at this second frame, so the dark corner under it stays part of the
  // template.
  ASSERT_NE(d.AddFrame(1, {0, 0, 64, 64}), nullptr);  // two frames: no crops
  PlainPicture levels = Flat(64, 64, 8, 200);
  ASSERT_NE(d.AddLevelLayer(false, levels.image()), nullptr);

  const std::vector<uint8_t> b = Write(d, Path());
  WrittenLayout l;
  ASSERT_TRUE(WalkBlocks(b, {1, 1}, &l));
  // Turned counter-clockwise, page width minus right becomes the top: 2448 - 500 = 1948 for
  // w4aLandscape, and 2324 - 500 + 40 = 1864 for w4dLandscape with its band. Turned clockwise,
  // page height minus bottom becomes the left: 1844 - 700 = 1144 for v5aPortrait.
  EXPECT_EQ(FrameListRect(b, l, 0, c.stored_width), c.stored);
  const PictureInfo level = test::StreamInfo(b, l.value[0xAAE3] + 4);
  EXPECT_EQ(level.width, c.level_width);
  EXPECT_EQ(level.height, c.level_height);
  PlainPicture stored = test::DecodeAt(b, l.value[0xAAE1] + 4, 24);
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.image().width, c.stored_width);
  EXPECT_EQ(stored.image().height, c.stored_height);
  const int32_t band = HasStickerMargin(c.printer, c.paper) ? kStickerMargin : 0;
  // Looks 10 pixels in from the corner, well inside the dark square of 64. At the top it also has
  // to step over the white band; at the bottom the band plays no part.
  int32_t x = 10, y = band + 10;
  if (c.corner == StoredCase::kBottomLeft) y = c.stored_height - 10;
  if (c.corner == StoredCase::kTopRight) x = c.stored_width - 10;
  // Reads the first channel only, which is enough for a grey picture.
  EXPECT_LT(stored.Row(y)[3 * x], 60) << "no dark corner at " << x << ", " << y;
  if (band > 0) {
    EXPECT_GT(stored.Row(band / 2)[3 * x], 240) << "the band is white";
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, StoredFormTest, ::testing::Values(
    //         name               printer         paper                   orientation              page rect             stored rect            template    watermark   top-left corner
    StoredCase{"w4cPortrait",     kPrinterKxR900, PaperKind::kSticker424, Orientation::kPortrait,  {100, 200, 500, 700}, {100, 240, 500, 740},  1632, 2364, 1664, 2324, StoredCase::kTopLeft},
    StoredCase{"w4aOddRectangle", kPrinterKxR900, PaperKind::kPhoto,      Orientation::kPortrait,  {101, 201, 501, 701}, {102, 202, 500, 700},  1632, 2448, 1664, 2448, StoredCase::kTopLeft},
    StoredCase{"w4aLandscape",    kPrinterKxR900, PaperKind::kPhoto,      Orientation::kLandscape, {100, 200, 500, 700}, {200, 1948, 700, 2348}, 1632, 2448, 1664, 2448, StoredCase::kBottomLeft},
    StoredCase{"w4dLandscape",    kPrinterKxR900, PaperKind::kSticker4x4, Orientation::kLandscape, {100, 200, 500, 700}, {200, 1864, 700, 2264}, 1632, 2364, 1664, 2324, StoredCase::kBottomLeft},
    StoredCase{"v5aPortrait",     kPrinterP810T,  PaperKind::kPhoto,      Orientation::kPortrait,  {100, 200, 500, 700}, {1144, 100, 1644, 500}, 1844, 1240, 1844, 1240, StoredCase::kTopRight},
    StoredCase{"v5aLandscape",    kPrinterP810T,  PaperKind::kPhoto,      Orientation::kLandscape, {100, 200, 500, 700}, {100, 200, 500, 700},  1844, 1240, 1844, 1240, StoredCase::kTopLeft},
    StoredCase{"v5jLandscape",    kPrinterP810T,  PaperKind::kPhoto6x8,   Orientation::kLandscape, {100, 200, 500, 700}, {200, 1934, 700, 2334}, 1844, 2434, 1844, 2434, StoredCase::kBottomLeft}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

// ---- Frame crops of a single frame ----

struct CropCase {
  const char* name;
  int32_t printer, paper;
  // In page coordinates. A single frame is needed, because the crop streams are written only then.
  Rect frame;
  // Which side of the decoded template crop holds the frame's left part.
  enum Side { kLeft, kRight, kTop } dark;
};
void PrintTo(const CropCase& c, std::ostream* out) {
  *out << c.name;
}

class CropStreamTest : public WriterTest, public ::testing::WithParamInterface<CropCase> {};

// The page is dark left of the frame's middle and light right of it, so where the dark half ends
// up in the decoded crop shows how the frame was turned.
TEST_P(CropStreamTest, CropsShowTheFrameTurnedByTheTable) {
  const CropCase& c = GetParam();
  BuiltDocument d = Document(c.printer, c.paper, kPortrait);
  // The layer sits 50 columns right of the page's corner; the page is dark left of the frame's
  // middle, so the crop must come from the page, not from the layer's own corner.
  const int32_t middle = (c.frame.left + c.frame.right) / 2;
  PlainPicture picture = Flat(d.width, d.height, 24, 230);
  // Layer column x lies at page column x + 50. For the frame from 100 to 500 the middle is 300, so
  // 250 dark columns reach page column 299 and half the frame is dark. A crop taken from the
  // layer's own columns 100 to 500 would be dark for 150 of 400, which the check of one half
  // rejects.
  for (int32_t y = 0; y < d.height; ++y) std::memset(picture.Row(y), 20, size_t(3 * (middle - 50)));
  PlainPicture mask = Flat(d.width, d.height, 8, 255);
  ASSERT_NE(d.AddTemplate(picture.get(), mask.get(), Rect{50, 0, d.width + 50, d.height}), nullptr);
  ASSERT_NE(d.AddFrame(1, c.frame), nullptr);
  const std::vector<uint8_t> b = Write(d, Path());
  WrittenLayout l;
  ASSERT_TRUE(WalkBlocks(b, {1}, &l));
  PlainPicture crop = test::DecodeAt(b, l.crops[0], 24);
  ASSERT_FALSE(crop.empty());
  const RasterImage& p = crop.image();
  const size_t at = l.value[0xAC00];
  // The group block starts with the fitted size, and the crop stream must have exactly that size.
  EXPECT_EQ(p.width, ReadLE16(&b[at]));
  EXPECT_EQ(p.height, ReadLE16(&b[at + 2]));
  // Along the middle row (or column, for a quarter turn): the dark part is the frame's left half.
  const bool across = c.dark != CropCase::kTop;
  const int32_t n = across ? p.width : p.height;
  auto level = [&](int32_t i) {
    return across ? p.Row(p.height / 2)[3 * i] : p.Row(i)[3 * (p.width / 2)];
  };
  int dark = 0;
  for (int32_t i = 0; i < n; ++i) dark += level(i) < 128 ? 1 : 0;
  // Scaling blurs the edge and even sizes move it a little, so the dark share may be off by 5
  // percent.
  EXPECT_NEAR(double(dark) / n, 0.5, 0.05);
  // Near the start of the scan: a clockwise quarter turn brings the left side to the top, so that
  // case starts dark as well; only the half turn starts light.
  EXPECT_EQ(level(2) < 128, c.dark != CropCase::kRight);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CropStreamTest,
    ::testing::Values(
        CropCase{"v5fWideFrameNotTurned", 1, 1, {100, 100, 500, 300}, CropCase::kLeft},
        CropCase{"v1aWideFrameHalfTurn", 2, 0, {100, 100, 500, 300}, CropCase::kRight},
        CropCase{"v5fHighFrameClockwise", 1, 1, {100, 100, 300, 500}, CropCase::kTop},
        CropCase{"w4aHighFrameNotTurned", 0, 0, {100, 100, 300, 500}, CropCase::kLeft}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Preview and group box arithmetic ----

TEST(StoredLayoutTest, PreviewBoxes) {
  struct Case {
    // The page's sides go in by length, not as width and height. The box takes the smaller of the
    // two scales, since with the larger one the page would not fit.
    int32_t printer, paper, short_side, long_side;
    Rect frame, expected;
  };
  const Case cases[] = {
      // 228 x 162: the long side decides, centred across.
      {0, 2, 1632, 2324, {100, 200, 500, 700}, {10, 20, 50, 68}},
      // 228 x 152 on 1632 x 2448: both sides give 19 / 204, and a tie takes the long side.
      {0, 0, 1632, 2448, {0, 0, 1632, 2448}, {0, 0, 152, 228}},
      // 256 x 192 on 1248 x 1836: the long side decides, short offset (192 - 174) / 2 = 9,
      // and the odd left 9 and right 183 become 10 and 182.
      {2, 0, 1248, 1836, {0, 0, 1248, 1836}, {10, 0, 182, 256}},
      // 256 / 2140 with short offset 4: (15, 11, 39, 35) made even.
      {1, 1, 1544, 2140, {100, 100, 300, 300}, {16, 12, 38, 34}},
      // 192 / 1800 against 256 / 2000: the short side decides, long offset (256 - 213) / 2 = 21,
      // and the odd top 31 and bottom 127 become 32 and 126.
      {1, 1, 1800, 2000, {100, 100, 700, 1000}, {10, 32, 74, 126}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.printer << "/" << c.paper << " " << c.frame);
    // The scale is worked out once for the page and then applied to each frame, so the box and the
    // frame go in through separate calls.
    const PreviewBox box =
        PreviewBoxFor(PrinterModel(c.printer), PaperKind(c.paper), c.short_side, c.long_side);
    EXPECT_EQ(PreviewRect(box, c.frame), c.expected);
  }
}

TEST(StoredLayoutTest, GroupBoxFits) {
  struct Case {
    int32_t printer;
    int32_t width, height;
    // Set when the frame gets a quarter turn before it is fitted, so width and height change
    // places: 400 x 500 is fitted as 500 x 400, and 164 / 400 = 0.41 makes it 205 wide before the
    // odd edge is lowered.
    bool turned;
    GroupFit expected;
  };
  const Case cases[] = {
      // The w4c example: higher than wide in the square box.
      {0, 400, 500, false, {176, 220, {30, 4, 206, 224}}},
      // Wider than high: full width, centred down.
      {0, 500, 400, false, {220, 176, {8, 26, 228, 202}}},
      // Printer 1 turns a high frame first, so it fills the wide box.
      {1, 400, 500, true, {204, 164, {20, 0, 224, 164}}},
      // An odd right is lowered and an odd left raised: each trims the width by one.
      {2, 300, 215, false, {222, 160, {8, 0, 230, 160}}},
      {2, 221, 160, false, {220, 160, {10, 0, 230, 160}}},
      {0, 399, 500, false, {174, 220, {30, 4, 204, 224}}},
      // 240 / 117 and 160 / 78 are the same double: the tie fills the height, and 117 x that
      // ratio falls a hair below 240, so the width is 239 before the odd right is lowered.
      {2, 117, 78, false, {238, 160, {0, 0, 238, 160}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.printer << " " << c.width << "x" << c.height);
    const GroupFit fit =
        FitInGroupBox(GroupBoxFor(PrinterModel(c.printer)), c.width, c.height, c.turned);
    // Width and height must agree with the trimmed box, since the crops are scaled to them. For
    // 300 x 215 in the 240 x 160 box the width is 223, from 8 to 231; lowering the right edge to
    // 230 leaves 222.
    EXPECT_EQ(fit.width, c.expected.width);
    EXPECT_EQ(fit.height, c.expected.height);
    EXPECT_EQ(fit.rect, c.expected.rect);
  }
}

TEST(StoredLayoutTest, EvenRectKeepsArithmeticParity) {
  // Odd left and top edges go up by one, odd right and bottom edges go down by one, so the box
  // never grows.
  EXPECT_EQ(EvenRect({101, 201, 501, 701}), (Rect{102, 202, 500, 700}));
  // In C++ an odd negative number leaves -1 as its remainder by 2, so a test for a remainder of 1
  // would miss these edges.
  EXPECT_EQ(EvenRect({-3, -1, -3, -5}), (Rect{-2, 0, -4, -6}));
  EXPECT_EQ(EvenRect({2, 4, 6, 8}), (Rect{2, 4, 6, 8}));
  // At the ends of the range nothing wraps around.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // The largest value is odd, and raising it would overflow. Left and top therefore go down to the
  // even value below, like right and bottom.
  EXPECT_EQ(EvenRect({kMax, kMax, kMax, kMax}), (Rect{kMax - 1, kMax - 1, kMax - 1, kMax - 1}));
  // The smallest value is even and stays. One above it, the left edge goes up to kMin + 2 and the
  // right edge down to kMin.
  EXPECT_EQ(EvenRect({kMin + 1, kMin, kMin + 1, kMin}), (Rect{kMin + 2, kMin, kMin, kMin}));
}

// Moving or turning a frame adds to its edges, and signed overflow is undefined in C++. The sums
// must stop at the end of the range before the edges are made even.
TEST(StoredLayoutTest, StoredFramesNearTheRangeEndStayInRange) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    Rect page;
    int32_t page_width, page_height, printer, paper;
    Rect expected;
  };
  // In the first case the top becomes exactly kMax and the bottom would be kMax + 1; held at kMax,
  // both round down to kMax - 1. In the turned case the bottom, 2448 + kMax, is held in the same
  // way.
  const Case cases[] = {
      // The sticker band moves the frame down to the last value, which is odd.
      {"w4c band", {0, kMax - 40, 100, kMax - 39}, 1632, 2448, 0, 2, {0, kMax - 1, 100, kMax - 1}},
      {"w4c band past the end",
       {0, kMax - 1, 100, kMax},
       1632,
       2448,
       0,
       2,
       {0, kMax - 1, 100, kMax - 1}},
      // Turned counter-clockwise, W - right becomes the top.
      {"w4a turned", {-kMax, 0, 2448 - kMax, 50}, 2448, 1632, 0, 0, {0, kMax - 1, 50, kMax - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StoredFrameRect(c.page, c.page_width, c.page_height, PrinterModel(c.printer),
                              PaperKind(c.paper)),
              c.expected);
  }
}

// ---- Reading back what was written ----

struct KindCase {
  // Names the file to write. The opener takes the kind from it, so it has to match the printer and
  // paper numbers beside it.
  const char* extension;
  int32_t printer, paper, orientation;
};
void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.extension;
}

class RoundTripTest : public WriterTest, public ::testing::WithParamInterface<KindCase> {};

// Writes each kind and opens it by name. Whatever the writer does to fit the printer, a turn, the
// band or a wider watermark, the opener has to undo, so sizes and frames are compared with the
// page again.
TEST_P(RoundTripTest, TheReaderGetsTheFramesAndPicturesBack) {
  const KindCase& c = GetParam();
  BuiltDocument d = Document(c.printer, c.paper, c.orientation);
  // Some edges are odd on purpose: right 401, bottom 521 and top 121 show whether the rounding to
  // even values survives the turn for storing and back.
  const std::vector<std::pair<uint32_t, Rect>> frames = {
      {1, {100, 120, 401, 521}}, {2, {600, 121, 900, 520}}, {1, {100, 700, 400, 1101}}};
  Fill(d, frames);
  PlainPicture watermark = Flat(64, 64, 8, 100);  // dark: level 110
  ASSERT_NE(d.AddLevelLayer(false, watermark.image()), nullptr);
  // A small gold source, scaled up to the page: foil along the top.
  PlainPicture gold = Flat(d.width / 16, d.height / 16, 8, 255);
  test::Cut(gold, {0, 0, d.width, 8});
  ASSERT_NE(d.AddLevelLayer(true, gold.image()), nullptr);

  const std::string path = Path(c.extension);
  // Write returns no bytes when writing fails, so stop here instead of opening a file that is not
  // there.
  ASSERT_FALSE(Write(d, path).empty());
  const OpenTemplateOutcome opened = OpenTemplate(path);
  ASSERT_TRUE(opened.ok()) << opened.detail;
  const OpenedTemplate& t = *opened.opened;

  ASSERT_EQ(t.frames.size(), frames.size());
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(k);
    const Rect r = test::RectOf(t.frames[k]);
    // The expected box is the even one: {100, 120, 401, 521} comes back as {100, 120, 400, 520}.
    // Frame values are stored as whole numbers, so no tolerance is needed.
    EXPECT_EQ(r, EvenRect(frames[k].second));
    EXPECT_EQ(t.frames[k].group, int32_t(frames[k].first));
  }
  const RasterImage& p = t.template_picture.image();
  EXPECT_EQ(p.width, d.width);
  EXPECT_EQ(p.height, d.height);
  EXPECT_EQ(p.bits, 24);
  // This point lies outside the three frames, where the template keeps its colour apart from JPEG
  // error.
  EXPECT_NEAR(p.Row(50)[3 * 50], 180, 4);
  const RasterImage& m = t.mask.image();
  EXPECT_EQ(m.width, d.width);
  EXPECT_EQ(m.height, d.height);
  EXPECT_LT(m.Row(300)[250], 8) << "inside the first frame's hole";
  EXPECT_GT(m.Row(50)[50], 247);
  for (const PlainPicture* level : {&t.watermark, &t.gold}) {
    ASSERT_FALSE(level->empty());
    EXPECT_EQ(level->image().width, d.width);
    EXPECT_EQ(level->image().height, d.height);
  }
  EXPECT_NEAR(t.watermark.Row(d.height / 2)[d.width / 2], 110, 8);
  EXPECT_EQ(t.gold.Row(10)[d.width / 2], 0) << "foil";
  EXPECT_EQ(t.gold.Row(d.height / 2)[d.width / 2], 255) << "no foil";
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, RoundTripTest,
    ::testing::Values(KindCase{"w4a", 0, 0, kPortrait}, KindCase{"w4b", 0, 1, kPortrait},
                      KindCase{"w4c", 0, 2, kPortrait}, KindCase{"w4d", 0, 3, kPortrait},
                      KindCase{"v5a", 1, 0, kLandscape}, KindCase{"v5f", 1, 1, kPortrait},
                      KindCase{"v5j", 1, 2, kPortrait}, KindCase{"v5d", 1, 3, kPortrait},
                      KindCase{"v1a", 2, 0, kPortrait}),
    [](const auto& param_info) { return std::string(param_info.param.extension); });

// ---- Failures ----

TEST_F(WriterTest, A24BitWatermarkFailsAndLeavesNoFile) {
  // A failure in the middle of writing: the writer gives the file up by itself, and what stood
  // under the path before must be unchanged.
  BuiltDocument d = Document(0, 0, kPortrait, 96, 144);
  Fill(d, {{1, {10, 10, 40, 50}}});
  PlainPicture colour = Flat(96, 144, 24, 200);
  // Added as a plain picture layer under the watermark's name, which is how 24-bit pixels get
  // where 8-bit levels are expected.
  ASSERT_NE(d.AddPictureLayer(kWaterMarkName, colour.image()), nullptr);
  const std::vector<uint8_t> old = {1, 2, 3};
  ASSERT_TRUE(WriteFileBytes(Path(), old));

  TemplateFile file(&memory());
  ASSERT_TRUE(file.OpenFile(Path().c_str(), FileAccess::kWrite));
  file.SetDocument(*d.document);
  ASSERT_TRUE(file.SetKind(kPrinterKxR900, PaperKind(0)));
  file.SetQuality(75);
  EXPECT_FALSE(file.WriteDocument());
  // The failed write has already ended the writing, so the commit below has nothing to put in
  // place.
  EXPECT_FALSE(file.writing());
  EXPECT_FALSE(file.CommitFile());
  EXPECT_EQ(Contents(Path()), old);
  // The old file alone may be in the folder; a leftover working file would show up here.
  EXPECT_EQ(FolderNames(scratch_.path()), std::vector<std::string>{"written.w4a"});
}

TEST_F(WriterTest, EarlyRefusalsLeaveTheFileOpenAndEmpty) {
  BuiltDocument d = Document(0, 0, kPortrait, 96, 144);
  PlainPicture picture = Flat(96, 144, 24, 200);
  PlainPicture mask = Flat(96, 144, 8, 255);
  ASSERT_NE(d.AddTemplate(picture.get(), mask.get()), nullptr);
  // The header has one byte for the frame count, so 255 is the most it can hold.
  for (int k = 0; k < 256; ++k) ASSERT_NE(d.AddFrame(1, {0, 0, 10, 10}), nullptr);

  TemplateFile file(&memory());
  ASSERT_TRUE(file.OpenFile(Path().c_str(), FileAccess::kWrite));
  EXPECT_FALSE(file.WriteDocument()) << "no document";
  file.SetDocument(*d.document);
  EXPECT_FALSE(file.WriteDocument()) << "256 frames do not fit the header's byte";
  // Unlike a failure in mid-write, a refusal before the first byte keeps the file open, so the
  // caller can still set what was missing or close it.
  EXPECT_TRUE(file.writing());
  FrameRecord record{0, 0, 10, 10, 1};
  RasterImage t = picture.image();
  // Refused in turn: a last argument of 5 with a single frame of group 1, an empty frame list, and
  // a mask half as wide as the template.
  EXPECT_FALSE(file.WriteConverted(t, mask.image(), nullptr, nullptr, {&record, 1}, 5));
  EXPECT_FALSE(file.WriteConverted(t, mask.image(), nullptr, nullptr, {&record, 0}, 1));
  PlainPicture small_mask = Flat(48, 144, 8, 255);
  EXPECT_FALSE(file.WriteConverted(t, small_mask.image(), nullptr, nullptr, {&record, 1}, 1));
  EXPECT_TRUE(file.writing());
  EXPECT_TRUE(file.CheckSizeLimit(0)) << "nothing was written";
  // Closing without a commit must leave nothing in the folder, not even an empty file.
  file.CloseFile();
  EXPECT_TRUE(FolderNames(scratch_.path()).empty());
}

// Frames that would point outside the stored picture, or nowhere, are refused by name whoever
// hands them over; nothing is left behind.
TEST_F(WriterTest, FramesOutsideTheStoredPictureAreRefused) {
  struct Case {
    const char* name;
    int32_t printer, paper, orientation;
    Rect frame;
    // Part of the expected message, so that a refusal for another reason does not count.
    const char* says;
  } cases[] = {
      {"above the page", 0, 0, kPortrait, {10, -100, 60, 50}, "lies outside the stored 96 x 144"},
      {"beyond the right edge", 0, 0, kPortrait, {50, 10, 100, 50}, "lies outside"},
      {"far away", 0, 0, kPortrait, {5000, 5000, 6000, 6000}, "lies outside"},
      {"one pixel, even-rounded away", 0, 0, kPortrait, {11, 11, 12, 40}, "has no area"},
      {"turned off the page", 1, 0, kLandscape, {-20, 10, 40, 50}, "lies outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A landscape page is made with its sides swapped, so each case works on a small page of 96 by
    // 144 in one direction or the other.
    BuiltDocument d = c.orientation == kPortrait
                          ? Document(c.printer, c.paper, c.orientation, 96, 144)
                          : Document(c.printer, c.paper, c.orientation, 144, 96);
    // The first frame is a good one. The message must therefore name frame 2, counted from 1,
    // which shows that the check goes on past the first frame. The narrow frame from 11 to 12
    // becomes 12 to 12 when its left edge is made even, and so loses its area.
    Fill(d, {{1, {10, 10, 40, 50}}, {1, c.frame}});
    TemplateFile file(&memory());
    ASSERT_TRUE(file.OpenFile(Path().c_str(), FileAccess::kWrite));
    file.SetDocument(*d.document);
    ASSERT_TRUE(file.SetKind(PrinterModel(c.printer), PaperKind(c.paper)));
    const Status written = file.WriteDocument();
    EXPECT_FALSE(written);
    // The blank after the number keeps frame 20 and the like from matching.
    EXPECT_NE(written.message().find("photo frame 2 "), std::string::npos) << written.message();
    EXPECT_NE(written.message().find(c.says), std::string::npos) << written.message();
    file.CloseFile();
    EXPECT_TRUE(FolderNames(scratch_.path()).empty());
  }

  PlainPicture picture = Flat(160, 240, 24, 60);
  PlainPicture mask = Flat(160, 240, 8, 255);
  // One frame starts left of the picture, one ends two rows below its 240 rows, and one has no
  // width. Their edges are even, so rounding plays no part.
  for (const FrameRecord& frame : {FrameRecord{-2, 20, 80, 120, 1}, FrameRecord{20, 20, 80, 242, 1},
                                   FrameRecord{20, 20, 20, 120, 1}}) {
    SCOPED_TRACE(::testing::PrintToString(test::RectOf(frame)));
    TemplateFile file(nullptr);
    ASSERT_TRUE(file.OpenFile(Path().c_str(), FileAccess::kWrite));
    ASSERT_TRUE(file.SetKind(kPrinterKxR900, PaperKind::kPhoto));
    RasterImage t = picture.image();
    const Status written = file.WriteConverted(t, mask.image(), nullptr, nullptr, {&frame, 1}, 1);
    EXPECT_FALSE(written);
    EXPECT_NE(written.message().find("photo frame 1 "), std::string::npos) << written.message();
    // WriteConverted blends the mask into the caller's template in place, so the frames have to be
    // checked before that step; otherwise a refused call would leave a changed picture.
    EXPECT_EQ(picture.Row(0)[0], 60) << "refused before the picture is touched";
    file.CloseFile();
  }
}

TEST_F(WriterTest, SizeLimitIsInclusive) {
  BuiltDocument d = Document(0, 0, kPortrait, 96, 144);
  Fill(d, {{1, {10, 10, 40, 50}}});
  // Writing the same document again gives the same number of bytes, so this size is the exact
  // limit for the next two passes.
  const uint64_t size = Write(d, Path()).size();
  ASSERT_GT(size, 0u);
  for (uint64_t limit : {size, size - 1}) {
    SCOPED_TRACE(limit);
    TemplateFile file(&memory());
    // Another extension gives a second path beside the first file; the kind set below is still
    // that of the first.
    ASSERT_TRUE(file.OpenFile(Path("v5f").c_str(), FileAccess::kWrite));
    file.SetDocument(*d.document);
    ASSERT_TRUE(file.SetKind(kPrinterKxR900, PaperKind(0)));
    file.SetQuality(75);
    ASSERT_TRUE(file.WriteDocument());
    EXPECT_EQ(file.CheckSizeLimit(limit).ok(), limit == size);
    // Going over the limit ends the writing, so the commit after it fails and no file appears. At
    // exactly the limit both go through.
    EXPECT_EQ(file.writing(), limit == size);
    EXPECT_EQ(file.CommitFile().ok(), limit == size);
    EXPECT_EQ(std::filesystem::exists(Path("v5f")), limit == size);
    // Clears the path for the next pass. It does no harm when the commit failed, since removing a
    // missing file is not an error.
    std::filesystem::remove(Path("v5f"));
  }
  EXPECT_EQ(FolderNames(scratch_.path()), std::vector<std::string>{"written.w4a"});
}

// A 4x6 page's level layers are managed blocks, a small page's plain pictures; the undo history
// may share the blocks.
struct FreedCase {
  const char* name;
  int32_t width;
  // True keeps the undo history, which may hold on to the same blocks as the layers; false clears
  // it before the write.
  bool history;
};
void PrintTo(const FreedCase& c, std::ostream* out) {
  *out << c.name;
}
class FreedLevelsTest : public WriterTest, public ::testing::WithParamInterface<FreedCase> {};

// Writes the document once with its layers kept and once with the watermark and gold freed as soon
// as they are encoded. Giving memory back early must not change a byte of the file.
TEST_P(FreedLevelsTest, FreeingTheLevelLayersWritesTheSameBytes) {
  const FreedCase& c = GetParam();
  // Three halves of the width: 1632 gives a height of 2448, and 96 gives 144.
  BuiltDocument d = Document(0, 0, kPortrait, c.width, c.width * 3 / 2);
  Fill(d, {{1, {10, 10, 40, 50}}, {2, {50, 60, 90, 100}}});
  PlainPicture levels = test::MakePhotoLike(d.width, d.height, 8);
  LayerEntry* watermark = d.AddLevelLayer(false, levels.image());
  LayerEntry* gold = d.AddLevelLayer(true, levels.image());
  ASSERT_NE(watermark, nullptr);
  ASSERT_NE(gold, nullptr);
  // The reference has to be written first, because the second write uses up the two level layers.
  const std::vector<uint8_t> kept = Write(d, Path());
  ASSERT_FALSE(kept.empty());
  if (!c.history) d.history->Clear();

  TemplateFile file(&memory());
  ASSERT_TRUE(file.OpenFile(Path("v5f").c_str(), FileAccess::kWrite));
  file.SetDocument(*d.document);
  ASSERT_TRUE(file.SetKind(d.printer, d.paper));
  file.SetQuality(75);
  // Has to be asked for before WriteDocument, since the layers are freed while it runs.
  file.FreeLevelLayersWhenEncoded();
  Status written = file.WriteDocument();
  ASSERT_TRUE(written) << written.message();
  ASSERT_TRUE(file.CommitFile());
  EXPECT_EQ(Contents(Path("v5f")), kept);
  // Zero flags mean that the layer holds no picture any more. The layer entries themselves are
  // still there, and the template below keeps its pixels.
  EXPECT_EQ(watermark->picture()->images().ContentFlags(), 0);
  EXPECT_EQ(gold->picture()->images().ContentFlags(), 0);
  EXPECT_NE(d.doc().FindLayer(kTemplateName)->picture()->images().ContentFlags(), 0);

  // Opens the path of the committed file again with the same document. The write must fail because
  // the levels are gone, and the file already there must keep its bytes.
  ASSERT_TRUE(file.OpenFile(Path("v5f").c_str(), FileAccess::kWrite));
  EXPECT_FALSE(file.WriteDocument()) << "the freed layers cannot be written again";
  file.CloseFile();
  EXPECT_EQ(Contents(Path("v5f")), kept);
}

INSTANTIATE_TEST_SUITE_P(Blocks, FreedLevelsTest,
                         ::testing::Values(FreedCase{"Managed", 1632, false},
                                           FreedCase{"ManagedAndShared", 1632, true},
                                           FreedCase{"Plain", 96, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Composed pictures ----

TEST_F(WriterTest, ComposedPicturesAreTheUnturnedCanvases) {
  BuiltDocument d = Document(0, 0, kPortrait);  // 1632 x 2448
  Fill(d, {{1, {100, 100, 500, 600}}});
  ASSERT_FALSE(Write(d, Path()).empty());

  TemplateFile file(&memory());
  ASSERT_TRUE(file.OpenFile(Path().c_str(), FileAccess::kWrite));
  file.SetDocument(*d.document);
  ASSERT_TRUE(file.SetKind(kPrinterKxR900, PaperKind(0)));
  file.SetQuality(75);
  ASSERT_TRUE(file.WriteDocument());
  // The pictures are taken after WriteDocument and handed over to the caller. The file is never
  // committed here; only the composed pictures matter.
  Result<ComposedPictures> taken = file.TakeComposedPictures();
  ASSERT_TRUE(taken);
  const PlainPicture& templ = taken->template_picture;
  const PlainPicture& mask = taken->mask;
  EXPECT_EQ(templ.image().width, 1632);
  EXPECT_EQ(templ.image().height, 2448);
  EXPECT_EQ(templ.image().bits, 24);
  EXPECT_EQ(mask.image().width, 1632);
  EXPECT_EQ(mask.image().height, 2448);
  EXPECT_EQ(mask.image().bits, 8);
  // Room for the page-layout export to make the mask 24-bit grey in place.
  EXPECT_EQ(mask.image().ByteSize(), size_t(3) * 1632 * 2448);
  // Row 300, column 300 lies in the frame's hole. The values here are exact because these pictures
  // have not been through a JPEG.
  EXPECT_EQ(mask.Row(300)[300], 0);
  EXPECT_EQ(mask.Row(2000)[1600], 255);
  EXPECT_EQ(templ.Row(2000)[3 * 1600], 180);
}

TEST_F(WriterTest, ComposePageOutputLaysTheTemplateOnAWhitePage) {
  BuiltDocument d = Document(3, 0, kPortrait);  // 720M 4x6, 1244 x 1840
  PlainPicture picture = Flat(600, 800, 24, 40);
  PlainPicture mask = MaskWithHole(600, 800, {100, 100, 200, 200});
  // The layer starts 100 columns left of the page and 50 rows down. Its hole from 100 to 200 both
  // ways therefore lies at columns 0 to 100 and rows 150 to 250 of the page, and the frame below
  // sits inside it.
  ASSERT_NE(d.AddTemplate(picture.get(), mask.get(), Rect{-100, 50, 500, 850}), nullptr);
  ASSERT_NE(d.AddFrame(1, {10, 160, 90, 240}), nullptr);

  TemplateFile file(&memory());
  file.SetDocument(*d.document);
  // No file is opened and no kind is set for this call: the document is enough for composing.
  Status composed = file.ComposePageOutput();
  ASSERT_TRUE(composed) << composed.message();
  Result<ComposedPictures> taken = file.TakeComposedPictures();
  ASSERT_TRUE(taken);
  const PlainPicture& templ = taken->template_picture;
  const PlainPicture& composed_mask = taken->mask;
  EXPECT_EQ(templ.image().width, 1244);
  EXPECT_EQ(templ.image().height, 1840);
  EXPECT_EQ(templ.Row(60)[0], 40) << "the layer's visible part from its column 100";
  EXPECT_EQ(templ.Row(60)[3 * 600], 255) << "white right of the layer";
  EXPECT_EQ(templ.Row(10)[0], 255) << "white above the layer";
  EXPECT_EQ(composed_mask.Row(200)[50], 0) << "the hole, moved with the layer";
  EXPECT_EQ(composed_mask.Row(200)[150], 255);
  // The 8-bit mask gets as many bytes as the 24-bit template, so it can be widened where it is.
  EXPECT_EQ(composed_mask.image().ByteSize(), templ.image().ByteSize());
}

TEST_F(WriterTest, ComposeSavePageKeepsTheCallersLockAndComposesOnlyTheTemplate) {
  BuiltDocument d = Document(0, 0, kPortrait, 96, 144);
  PlainPicture picture = Flat(40, 40, 24, 10);
  PlainPicture mask = Flat(40, 40, 8, 255);
  ASSERT_NE(d.AddTemplate(picture.get(), mask.get(), Rect{20, 20, 60, 60}), nullptr);
  // Level 0 across the whole page is foil everywhere, so if the gold layer were composed it would
  // show at row 100, far from the small template.
  PlainPicture levels = Flat(96, 144, 8, 0);
  ASSERT_NE(d.AddLevelLayer(true, levels.image()), nullptr);

  for (int pass = 0; pass < 2; ++pass) {  // the second composes over a clean page again
    // The lock sits in an optional that ComposeSavePage is given to work with. Whatever happens to
    // it inside, the caller must get it back held, since the page's pixels are read right after
    // the call.
    std::optional<MemoryLock> lock(std::in_place, memory());
    RasterImage page;
    ASSERT_TRUE(ComposeSavePage(d.doc(), lock, &page));
    ASSERT_TRUE(lock && lock->locked());
    EXPECT_EQ(page.width, 96);
    EXPECT_EQ(page.height, 144);
    EXPECT_EQ(page.Row(30)[3 * 30], 10);
    EXPECT_EQ(page.Row(100)[3 * 30], 255) << "the gold layer is not on the saved page";
    if (pass == 0) {
      // Leaves a mark on the page outside the template's rows 20 to 60. Only a page that is made
      // white again before composing can show 255 here in the second pass.
      page.Row(100)[0] = 0;
    } else {
      EXPECT_EQ(page.Row(100)[0], 255);
    }
  }
  // A caller without a lock must not end up holding one, so the optional has to stay empty.
  std::optional<MemoryLock> none;
  RasterImage page;
  EXPECT_TRUE(ComposeSavePage(d.doc(), none, &page));
  EXPECT_FALSE(none.has_value());
}

// ---- The converter's writer ----

TEST_F(WriterTest, ConvertedPicturesAreBlendedAndReadBack) {
  PlainPicture picture = Flat(160, 240, 24, 60);
  PlainPicture mask = MaskWithHole(160, 240, {20, 20, 80, 120});
  // Every edge is one off the mask's hole. Made even, left and top go up to 22, and right and
  // bottom go down to 80 and 120.
  const FrameRecord frame{21, 21, 81, 121, 2};
  TemplateFile file(nullptr);
  ASSERT_TRUE(file.OpenFile(Path().c_str(), FileAccess::kWrite));
  ASSERT_TRUE(file.SetKind(kPrinterKxR900, PaperKind(0)));
  file.SetQuality(75);
  // This copy describes the same pixels as `picture`, which is why the blended result can be
  // checked there after the write.
  RasterImage t = picture.image();
  // The two null pointers leave out the watermark and the gold. The last argument is the group
  // count, which must reach group 2 although group 1 has no frame.
  Status written = file.WriteConverted(t, mask.image(), nullptr, nullptr, {&frame, 1}, 2);
  ASSERT_TRUE(written) << written.message();
  EXPECT_EQ(picture.Row(50)[3 * 50], 255) << "blended in place: white in the hole";
  EXPECT_EQ(picture.Row(10)[3 * 10], 60);
  ASSERT_TRUE(file.CommitFile());

  const std::vector<uint8_t> b = Contents(Path());
  WrittenLayout l;
  // Group A has table entries but no preview block, and the single frame brings the two crop
  // streams with it.
  ASSERT_TRUE(WalkBlocks(b, {2}, &l));
  // The positions are packed with the picture's own width of 160, since this picture is stored
  // without a turn.
  EXPECT_EQ(FrameListRect(b, l, 0, 160), (Rect{22, 22, 80, 120}));
  const OpenTemplateOutcome opened = OpenTemplate(Path());
  ASSERT_TRUE(opened.ok()) << opened.detail;
  ASSERT_EQ(opened.opened->frames.size(), 1u);
  EXPECT_EQ(opened.opened->frames[0].group, 2);
  EXPECT_EQ(opened.opened->template_picture.image().width, 160);
}

}  // namespace
}  // namespace lumo
