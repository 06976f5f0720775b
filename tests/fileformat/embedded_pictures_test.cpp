// The pictures a template file embeds: thumbnail and mark, segment bytes, canvases and stored
// turns, gold's stored form, frame crops and the blend over white.

#include "fileformat/embedded_pictures.h"

#include <gtest/gtest.h>

#include <set>

#include "fileformat/stored_thumbnail.h"
#include "tests/fileformat/document_builder.h"
#include "tests/fileformat/writer_support.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::Flat;

// Loads the scaler component anew on each call, and the returned pointer owns it, so a test keeps
// it in a local while it uses scaler.get(). A failed load needs no check here: MakeThumbnail and
// CutFrameCrop refuse a null scaler, so the first ASSERT_TRUE on their result reports it.
LibraryObjectPtr<ScalerObject> Scaler() {
  return LoadComponent<ScalerObject>(kScalerLibrary);
}

// Looks at 3 * width bytes, so the picture must have 24 bits; padding at the end of the row is
// left out.
bool RowIsBlack(const RasterImage& p, int32_t y) {
  const uint8_t* row = p.Row(y);
  return std::all_of(row, row + 3 * p.width, [](uint8_t b) { return b == 0; });
}

// Not the opposite of RowIsBlack: a row with a single black pixel fails both. That way a band that
// covers part of a picture row is caught, not just one that covers all of it.
bool RowHasNoBlack(const RasterImage& p, int32_t y) {
  for (int32_t x = 0; x < p.width; ++x)
    if (p.Row(y)[3 * x] == 0 && p.Row(y)[3 * x + 1] == 0 && p.Row(y)[3 * x + 2] == 0) return false;
  return true;
}

// ---- Thumbnail ----

struct ThumbnailCase {
  // Page size before the thumbnail is made; the thumbnail itself is 160 x 120 for all pages.
  int32_t width, height;
  // Both rows are inclusive, so the picture is last_row - first_row + 1 rows high.
  int32_t first_row, last_row;  // the picture's rows; the rest is black
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ThumbnailCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ThumbnailCase& c, std::ostream* out) {
  *out << c.width << "x" << c.height;
}

class ThumbnailTest : public ::testing::TestWithParam<ThumbnailCase> {};

// Checks the fixed 160 x 120 form and then sorts its rows into picture and band. RowHasNoBlack
// covers the full width, so the picture must reach both side edges, even for a square page, which
// is therefore stretched to 160 x 120.
TEST_P(ThumbnailTest, LandscapeBetweenBlackBands) {
  const ThumbnailCase& c = GetParam();
  auto scaler = Scaler();
  // Level 200 is far from 0, so a black pixel in the result can come from a band but not from the
  // page.
  PlainPicture page = Flat(c.width, c.height, 24, 200);
  auto thumbnail = MakeThumbnail(scaler.get(), page.image());
  ASSERT_TRUE(thumbnail) << thumbnail.error();
  const RasterImage& t = thumbnail->image();
  EXPECT_EQ(t.width, 160);
  EXPECT_EQ(t.height, 120);
  EXPECT_EQ(t.bits, 24);
  // 160 pixels of three bytes make 480, a multiple of four, so the rows carry no padding.
  EXPECT_EQ(t.stride, 480);
  for (int32_t y = 0; y < 120; ++y) {
    SCOPED_TRACE(y);
    if (y < c.first_row || y > c.last_row)
      EXPECT_TRUE(RowIsBlack(t, y));
    else
      EXPECT_TRUE(RowHasNoBlack(t, y));
  }
}

// The long side of the page becomes 160 and the short side follows in proportion. 1632 x 2448
// gives 1632 * 160 / 2448 = 106.7, so 107 rows, 6 to 112, with 6 black rows above and 7 below.
// 1844 x 1240 gives 107.6, so 108 rows, 6 to 113. The square page has no bands at all.
INSTANTIATE_TEST_SUITE_P(Pages, ThumbnailTest,
                         ::testing::Values(ThumbnailCase{1632, 2448, 6, 112},
                                           ThumbnailCase{1632, 2324, 4, 115},
                                           ThumbnailCase{1844, 1240, 6, 113},
                                           ThumbnailCase{1248, 1836, 5, 113},
                                           ThumbnailCase{1000, 1000, 0, 119}));

// The page is dark on the left and light on the right. A quarter turn would move that split
// between top and bottom, and rows 0 and 119 could then not both pass the same checks.
TEST(ThumbnailEdgeTest, SquarePageIsNotTurnedAndGreyBecomesColour) {
  auto scaler = Scaler();
  PlainPicture page =
      test::MakePicture(800, 800, 8, [](int x, int, int) { return uint8_t(x < 400 ? 10 : 240); });
  auto thumbnail = MakeThumbnail(scaler.get(), page.image());
  ASSERT_TRUE(thumbnail) << thumbnail.error();
  const RasterImage& t = thumbnail->image();
  EXPECT_EQ(t.bits, 24);
  for (int32_t y : {0, 60, 119}) {
    // Thumbnail column 10 of 160 comes from about column 50 of 800 and column 150 from about 750,
    // both far from the edge at 400 where scaling may mix the two levels.
    EXPECT_LT(t.Row(y)[3 * 10], 30) << "left stays left";
    EXPECT_GT(t.Row(y)[3 * 150], 220);
    EXPECT_EQ(t.Row(y)[3 * 150], t.Row(y)[3 * 150 + 2]) << "grey in three bytes";
  }
}

// A missing scaler and an empty picture must each come back as a failed result, not as a crash or
// a black thumbnail.
TEST(ThumbnailEdgeTest, NeedsTheScalerAndAPicture) {
  PlainPicture page = Flat(100, 150, 24, 200);
  EXPECT_FALSE(MakeThumbnail(nullptr, page.image()));
  auto scaler = Scaler();
  EXPECT_FALSE(MakeThumbnail(scaler.get(), RasterImage{}));
}

// Runs the two steps in sequence: MakeThumbnail lays a portrait page on its side, then
// ThumbnailAsStored picks from the file name's extension whether to turn it back. Turning back
// must undo the first turn exactly, which the dark quarter shows.
TEST(ThumbnailEdgeTest, ShownAsTheTemplateIsStored) {
  auto scaler = Scaler();
  // A dark top-left quarter on a light page: the corner must come back to the top left.
  auto page = [](int32_t width, int32_t height) {
    // Just one quarter is dark, so the four possible turns give four different pictures. A
    // half-and-half page could not tell a wrong direction from every right one.
    return test::MakePicture(width, height, 24, [=](int x, int y, int) {
      return uint8_t(x < width / 2 && y < height / 2 ? 20 : 230);
    });
  };
  const struct {
    const char* name;
    int32_t page_width, page_height;
    int32_t shown_width, shown_height;
  } cases[] = {
      {"01.w4a", 1632, 2448, 120, 160},    // stored portrait: turned back
      {"02.W4C", 1632, 2324, 120, 160},    // any case
      {"01.v5a", 1844, 1240, 160, 120},    // stored landscape: as it is
      {"photo.jpg", 1632, 2448, 160, 120}  // no template kind: as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlainPicture source = page(c.page_width, c.page_height);
    auto thumbnail = MakeThumbnail(scaler.get(), source.image());
    ASSERT_TRUE(thumbnail) << thumbnail.error();
    auto shown = ThumbnailAsStored(thumbnail->image(), c.name);
    ASSERT_TRUE(shown) << shown.error();
    const RasterImage& t = shown->image();
    ASSERT_EQ(t.width, c.shown_width);
    ASSERT_EQ(t.height, c.shown_height);
    // This name gets no turn back, so its portrait page still lies on its side and the dark
    // quarter is not at the top left. Its size is all that can be checked with the rules below.
    if (std::string_view(c.name) == "photo.jpg") continue;
    // Sample inside the picture, clear of the black bands and of the quarter's edges.
    auto level = [&](double fx, double fy) {
      // Takes the position as a fraction, so the same three samples serve both shapes. In a 120 x
      // 160 result (0.3, 0.3) is column 36, row 48, and the bands there are only a few columns
      // wide at the sides. One byte is enough because the page is grey.
      return t.Row(int32_t(fy * t.height))[3 * int32_t(fx * t.width)];
    };
    EXPECT_LT(level(0.3, 0.3), 60) << "the top-left quarter";
    EXPECT_GT(level(0.7, 0.3), 200) << "top right";
    EXPECT_GT(level(0.3, 0.7), 200) << "bottom left";
  }
}

// ---- Watermark mark ----

TEST(WatermarkMarkTest, RedLetterOnWhiteAsDescribed) {
  // The mark is three planes of 32 x 32 bytes, indexed [plane][y * 32 + x]. With plane 2 fixed at
  // 255, a pixel is red where planes 0 and 1 are low and white where they are high, so plane 0
  // alone tells the letter from its ground.
  const MarkPlanes& mark = WatermarkMark();
  // Rows enter the map only when a letter pixel is found, so its first and last keys are the
  // letter's top and bottom, and no set in it is empty when the loop below dereferences begin()
  // and rbegin().
  std::map<int, std::set<int>> letter;  // row -> columns
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int i = y * 32 + x;
      ASSERT_EQ(mark[2][i], 255) << "the red plane is all 255";
      ASSERT_EQ(mark[0][i], mark[1][i]);
      if (mark[0][i] < 128) letter[y].insert(x);
    }
  }
  ASSERT_FALSE(letter.empty());
  EXPECT_EQ(letter.begin()->first, 4);
  EXPECT_EQ(letter.rbegin()->first, 28);
  // Starts outside the 0 to 31 range on both sides, so the first row replaces both values.
  int left = 32, right = -1;
  for (const auto& [row, columns] : letter) {
    left = std::min(left, *columns.begin());
    right = std::max(right, *columns.rbegin());
  }
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 27);
  // Three strokes at the top run into two feet at the bottom row. Comparing whole sets also rules
  // out stray pixels in those rows.
  EXPECT_EQ(letter[4], (std::set<int>{4, 5, 6, 15, 16, 25, 26, 27}));
  EXPECT_EQ(letter[28], (std::set<int>{9, 10, 11, 20, 21, 22}));
  // Counts letter pixels in the eight columns 12 to 19, where the middle stroke widens: six of
  // them at row 6 and all eight at row 13. Indexing with letter[row] would add an empty row to the
  // map, so this has to come after the checks on its first and last key.
  auto middle = [&](int row) {
    int n = 0;
    for (int x = 12; x <= 19; ++x) n += letter[row].count(x) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(middle(6), 6);
  EXPECT_EQ(middle(13), 8);
}

// The mark covers columns 63 to 94 and rows 0 to 31, one column left of the centred position 64.
// The thumbnail is filled with 7 so that columns 62 and 95 and row 32 show whether anything was
// drawn outside that square.
TEST(WatermarkMarkTest, DrawnAtColumn63OfA24BitThumbnail) {
  PlainPicture thumbnail = Flat(160, 120, 24, 7);
  ASSERT_TRUE(DrawWatermarkMark(thumbnail.image()));
  const MarkPlanes& mark = WatermarkMark();
  for (int y = 0; y < 32; ++y) {
    EXPECT_EQ(thumbnail.Row(y)[3 * 62], 7);
    EXPECT_EQ(thumbnail.Row(y)[3 * 95], 7);
    for (int x = 0; x < 32; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(thumbnail.Row(y)[3 * (63 + x) + c], mark[c][y * 32 + x]) << x << "," << y;
  }
  EXPECT_EQ(thumbnail.Row(32)[3 * 70], 7);
  PlainPicture grey = Flat(160, 120, 8, 7);
  EXPECT_FALSE(DrawWatermarkMark(grey.image()));
  // The mark needs 63 + 32 = 95 columns, so a width of 94 is the widest that has to be refused.
  PlainPicture narrow = Flat(94, 120, 24, 7);
  EXPECT_FALSE(DrawWatermarkMark(narrow.image()));
}

// ---- Thumbnail segment ----

TEST(ThumbnailSegmentTest, HeaderBytes) {
  // The header is 66 bytes: 4 for marker and length, 6 for the Exif name, 8 for the TIFF header, 6
  // for the empty directory and 42 for the second one. The segment length leaves out the two
  // marker bytes, hence J + 64, or 0x1234 + 0x40 = 0x1274. It is big-endian, while the values
  // after "II" are little-endian. The offset 0x38 counts from the TIFF header at byte 10, so it
  // points to byte 66, where the stream starts.
  const std::vector<uint8_t> expected = {
      0xFF, 0xE1, 0x12, 0x74,                          // marker, J + 64
      'E',  'x',  'i',  'f',  0,    0,                 //
      0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,  // TIFF header
      0x00, 0x00,                                      // no entries
      0x0E, 0x00, 0x00, 0x00,                          // second directory at 14
      0x03, 0x00,                                      // three entries
      0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x02,
      0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00, 0x01, 0x02, 0x04, 0x00,
      0x01, 0x00, 0x00, 0x00, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const auto header = ThumbnailSegmentHeader(0x1234);
  EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.end()), expected);
}

// Writes a good segment, then one that must be refused, then commits and reads the file back. The
// final size of 4726 bytes proves that the refused call left nothing behind, not even a header.
TEST(ThumbnailSegmentTest, WritesHeaderAndStreamAndRefusesOversizedStreams) {
  test::ScratchFolder scratch;
  const std::string path = scratch.File("segment.w4a");
  auto file = ReplacingFile::Create(PosixFileSystem(), path);
  ASSERT_TRUE(file);
  // 4660 is 0x1234, the length used for the header bytes above.
  const std::vector<uint8_t> stream(4660, 0xAB);
  auto written = WriteThumbnailSegment(**file, stream);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, 4660u + 66);
  // A stream of exactly kMaxThumbnailStream bytes is already too long, so the limit itself is
  // excluded.
  EXPECT_FALSE(WriteThumbnailSegment(**file, std::vector<uint8_t>(kMaxThumbnailStream)));
  ASSERT_TRUE((*file)->Commit());
  const std::vector<uint8_t> bytes = test::Contents(path);
  ASSERT_EQ(bytes.size(), 4660u + 66);
  // Byte 65 is the last of the header and byte 66 the first of the stream, so this pins where the
  // two meet.
  EXPECT_EQ(bytes[65], 0);
  EXPECT_EQ(bytes[66], 0xAB);
}

// ---- Canvases and stored orientation ----

struct CanvasCase {
  // Also becomes the suffix of the test's name, so it has to be unique and made of letters and
  // digits, without spaces.
  const char* name;
  PictureRole role;
  int32_t printer, paper, page_width, page_height;
  // The expected canvas, which may be larger than the page; rect below is where the page lands on
  // it.
  int32_t width, height;
  Rect rect;  // the page rectangle of the layer is the whole page
};
void PrintTo(const CanvasCase& c, std::ostream* out) {
  *out << c.name;
}

class CanvasTest : public ::testing::TestWithParam<CanvasCase> {};

// Pure arithmetic on sizes: no picture is involved, so real page sizes cost nothing here.
TEST_P(CanvasTest, SizeAndPlacement) {
  const CanvasCase& c = GetParam();
  const CanvasPlacement at = CanvasFor(c.role, {0, 0, c.page_width, c.page_height}, c.page_width,
                                       c.page_height, PrinterModel(c.printer), PaperKind(c.paper));
  EXPECT_EQ(at.width, c.width);
  EXPECT_EQ(at.height, c.height);
  EXPECT_EQ(at.rect, c.rect);
}

// For printer 0 the role decides the extra room. Template and mask on papers 2 and 3 get a
// 40-pixel band: 2324 + 40 = 2364, on top of a portrait page and at the right of a landscape one.
// Watermark and gold get no band, but their 1632 side grows to 1664, with (1664 - 1632) / 2 = 16
// pixels on either side, so the rectangle runs from 16 to 1648. The printer 1 watermark keeps the
// page size.
INSTANTIATE_TEST_SUITE_P(Roles, CanvasTest,
                         ::testing::Values(CanvasCase{"w4aTemplate",
                                                      PictureRole::kTemplate,
                                                      0,
                                                      0,
                                                      1632,
                                                      2448,
                                                      1632,
                                                      2448,
                                                      {0, 0, 1632, 2448}},
                                           CanvasCase{"w4cTemplateBandOnTop",
                                                      PictureRole::kTemplate,
                                                      0,
                                                      2,
                                                      1632,
                                                      2324,
                                                      1632,
                                                      2364,
                                                      {0, 40, 1632, 2364}},
                                           CanvasCase{"w4dLandscapeMaskBandRight",
                                                      PictureRole::kMask,
                                                      0,
                                                      3,
                                                      2324,
                                                      1632,
                                                      2364,
                                                      1632,
                                                      {0, 0, 2324, 1632}},
                                           CanvasCase{"w4aWatermark1664Wide",
                                                      PictureRole::kWatermark,
                                                      0,
                                                      0,
                                                      1632,
                                                      2448,
                                                      1664,
                                                      2448,
                                                      {16, 0, 1648, 2448}},
                                           CanvasCase{"w4cWatermarkWithoutBand",
                                                      PictureRole::kWatermark,
                                                      0,
                                                      2,
                                                      1632,
                                                      2324,
                                                      1664,
                                                      2324,
                                                      {16, 0, 1648, 2324}},
                                           CanvasCase{"w4bLandscapeGold",
                                                      PictureRole::kGold,
                                                      0,
                                                      1,
                                                      2448,
                                                      1632,
                                                      2448,
                                                      1664,
                                                      {0, 16, 2448, 1648}},
                                           CanvasCase{"v5fWatermark",
                                                      PictureRole::kWatermark,
                                                      1,
                                                      1,
                                                      1544,
                                                      2140,
                                                      1544,
                                                      2140,
                                                      {0, 0, 1544, 2140}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Each level names its place as 10 + 10 * row + column. The 40-row band makes the canvas 46 high
// and puts page row 0 at canvas row 40. With the layer at -1, canvas column 0 shows picture column
// 1, level 11, and row 42, column 2 shows picture row 2, column 3: 10 + 20 + 3 = 33. Column 3 and
// row 43 lie past the picture and stay 255.
TEST(StorePictureTest, ClipsAndKeepsWhiteOutsideTheLayer) {
  // 4 x 3 levels 10..; the layer starts one column left of a 4 x 6 w4c page.
  PlainPicture picture =
      test::MakePicture(4, 3, 8, [](int x, int y, int) { return uint8_t(10 + 10 * y + x); });
  auto canvas = StorePicture(PictureRole::kTemplate, picture.image(), {-1, 0, 3, 3}, 4, 6,
                             kPrinterKxR900, PaperKind(2));
  ASSERT_TRUE(canvas) << canvas.error();
  const RasterImage& c = canvas->image();
  ASSERT_EQ(c.width, 4);
  ASSERT_EQ(c.height, 46);
  EXPECT_EQ(c.bits, 8);
  for (int32_t y = 0; y < 40; ++y) EXPECT_EQ(c.Row(y)[0], 255);
  EXPECT_EQ(c.Row(40)[0], 11) << "the layer's column 1";
  EXPECT_EQ(c.Row(42)[2], 33);
  EXPECT_EQ(c.Row(40)[3], 255);
  EXPECT_EQ(c.Row(43)[0], 255);

  // The layer starts at column 6 of a page with columns 0 to 5, so nothing of it is visible. That
  // counts as success, not as an error.
  EXPECT_TRUE(StorePicture(PictureRole::kTemplate, picture.image(), {6, 0, 10, 3}, 6, 4,
                           kPrinterKxR900, PaperKind(0)))
      << "wholly outside: white canvas";
  // The rectangle is 5 wide and the picture 4. It would fit the 6 x 4 page, so the mismatch is the
  // one reason to refuse: StorePicture places pictures but does not scale them.
  EXPECT_FALSE(StorePicture(PictureRole::kTemplate, picture.image(), {0, 0, 5, 3}, 6, 4,
                            kPrinterKxR900, PaperKind(0)))
      << "the rectangle must measure the picture";
}

// A page already in the orientation its printer and paper are stored in stays as it is. The
// direction of the turn differs by kind: a portrait v5a page goes clockwise, a landscape w4a page
// counter-clockwise.
TEST(StoredTurnTest, OnlyTheOtherOrientationTurns) {
  struct Case {
    int32_t printer, paper, width, height;
    QuarterTurn turn;
  };
  const Case cases[] = {
      {1, 0, 1844, 1240, QuarterTurn::kNone},              // v5a landscape
      {1, 0, 1240, 1844, QuarterTurn::kClockwise},         // v5a portrait
      {0, 0, 2448, 1632, QuarterTurn::kCounterClockwise},  // w4a landscape
      {2, 0, 1248, 1836, QuarterTurn::kNone},              // v1a portrait
      {1, 1, 2000, 2000, QuarterTurn::kNone},              // square is portrait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.printer << "/" << c.paper << " " << c.width);
    EXPECT_EQ(StoredTurn(c.width, c.height, PrinterModel(c.printer), PaperKind(c.paper)), c.turn);
  }
}

// Joins the two rules. The landscape canvas is 46 x 4 with the picture in columns 0 to 5 and the
// band to its right. The counter-clockwise turn sends column x to row 45 - x, so the band fills
// rows 0 to 39 and the picture rows 40 to 45, the same layout a portrait page gets. A clockwise
// turn would leave the band at the bottom.
TEST(StoredTurnTest, LandscapeStickerBandEndsOnTop) {
  // Level 0 makes the picture distinct from the band, which is white.
  PlainPicture picture = Flat(6, 4, 8, 0);
  auto canvas = StorePicture(PictureRole::kMask, picture.image(), {0, 0, 6, 4}, 6, 4,
                             kPrinterKxR900, PaperKind(3));
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(TurnPicture(*canvas, StoredTurn(6, 4, kPrinterKxR900, PaperKind(3))));
  const RasterImage& c = canvas->image();
  ASSERT_EQ(c.width, 4);
  ASSERT_EQ(c.height, 46);
  EXPECT_EQ(c.Row(39)[1], 255);
  EXPECT_EQ(c.Row(40)[1], 0);
  EXPECT_EQ(c.Row(45)[3], 0);
}

// ---- Gold ----

TEST(GoldTest, StoredFormInvertsTheLevels) {
  auto filter = LoadComponent<ImageFilterObject>(kImageFilterLibrary);
  ASSERT_NE(filter, nullptr);
  PlainPicture gold =
      test::MakePicture(4, 2, 8, [](int x, int, int) { return uint8_t(x ? 255 : 1); });
  auto stored = GoldToStoredForm(filter.get(), gold.image());
  ASSERT_TRUE(stored);
  EXPECT_TRUE(test::PixelsAre(stored->image(), {254, 0, 0, 0, 254, 0, 0, 0}));
  EXPECT_FALSE(GoldToStoredForm(nullptr, gold.image()));
}

// ---- Streams made without the whole canvas ----

// The canvas made whole, turned, gold in its stored form and encoded: what the writer's
// streams must equal byte for byte.
Result<std::vector<uint8_t>> StreamOfWholeCanvas(const RasterImage& picture,
                                                 const CanvasPlacement& at, QuarterTurn turn,
                                                 ImageFilterObject* gold) {
  // Laying out comes first because at.rect is given in the coordinates of the unturned canvas.
  auto canvas = LayOnWhiteCanvas(picture, at.rect, at.width, at.height);
  if (!canvas) return canvas.failure();
  if (Status s = TurnPicture(*canvas, turn); !s) return s.failure();
  // A null filter means the picture is not gold. The conversion comes after the white margin has
  // been added, so the margin is inverted along with the picture and ends up 0, not 255.
  if (gold != nullptr) {
    auto stored = GoldToStoredForm(gold, canvas->image());
    if (!stored) return stored.failure();
    *canvas = std::move(*stored);
  }
  // The 75 has to match the one given to EncodeStoredCanvas below, since the two streams are
  // compared byte for byte.
  return EncodePicture(PictureType::kJpeg, canvas->image(), 75);
}

// Compares EncodeStoredCanvas with the step-by-step reference above for 8 placements and 4 turns,
// in 8 bits, 24 bits and 8-bit gold, and TurnedCanvas with the same canvas before encoding. Any
// change to the clipping, the order of rows or the white fill must be made in both ways of
// building the canvas, or this fails.
TEST(StoredCanvasTest, SinglePassStreamsEqualTheWholeCanvasForEveryPlacementAndTurn) {
  auto filter = LoadComponent<ImageFilterObject>(kImageFilterLibrary);
  ASSERT_NE(filter, nullptr);
  struct Case {
    const char* name;
    int32_t width, height;  // the picture
    int32_t canvas_width, canvas_height;
    // Always measures exactly the picture, also where it hangs over the canvas: -5 to 32 is 37
    // columns. Any other size would be refused before anything could be compared.
    Rect rect;
  };
  // Odd widths leave padded rows on one side or the other; the canvas is wider than the picture
  // (the printer 0 level canvases), taller (the sticker band) or the same.
  const Case cases[] = {
      {"covers exactly", 37, 23, 37, 23, {0, 0, 37, 23}},
      {"inside a wider canvas", 37, 23, 45, 23, {4, 0, 41, 23}},
      {"below a sticker band", 37, 23, 37, 29, {0, 6, 37, 29}},
      {"off the left and top", 37, 23, 30, 20, {-5, -3, 32, 20}},
      {"off the right and bottom", 37, 23, 30, 20, {2, 4, 39, 27}},
      {"overhangs every side", 37, 23, 31, 17, {-3, -2, 34, 21}},
      {"wholly outside", 37, 23, 30, 20, {30, 0, 67, 23}},
      {"one pixel", 1, 1, 3, 5, {1, 2, 2, 3}},
  };
  const QuarterTurn turns[] = {QuarterTurn::kNone, QuarterTurn::kClockwise, QuarterTurn::kHalf,
                               QuarterTurn::kCounterClockwise};
  for (const Case& c : cases) {
    for (int bits : {8, 24}) {
      PlainPicture picture = test::MakePhotoLike(c.width, c.height, bits);
      const CanvasPlacement at{c.canvas_width, c.canvas_height, c.rect};
      for (QuarterTurn turn : turns) {
        for (bool gold : {false, true}) {
          // Gold holds one level per pixel, so it is combined with 8-bit pictures only.
          if (gold && bits != 8) continue;
          SCOPED_TRACE(testing::Message() << c.name << ", " << bits << " bits, turn " << int(turn)
                                          << (gold ? ", gold" : ""));
          auto whole =
              StreamOfWholeCanvas(picture.image(), at, turn, gold ? filter.get() : nullptr);
          ASSERT_TRUE(whole) << whole.error();
          // Gets the filter even when gold is false, so an equal stream also shows that the flag,
          // not the presence of the filter, switches the inversion on.
          auto single = EncodeStoredCanvas(picture.image(), at, turn, gold, filter.get(), 75);
          ASSERT_TRUE(single) << single.error();
          EXPECT_EQ(*single, *whole);

          // TurnedCanvas takes no gold flag, so it is held against the canvas that has been laid
          // out and turned but not inverted. Comparing pixels here helps to tell a placement error
          // from an encoding one.
          auto turned = TurnedCanvas(picture.image(), at, turn);
          ASSERT_TRUE(turned) << turned.error();
          auto canvas = LayOnWhiteCanvas(picture.image(), at.rect, at.width, at.height);
          ASSERT_TRUE(canvas);
          ASSERT_TRUE(TurnPicture(*canvas, turn));
          EXPECT_TRUE(test::SamePixels(turned->image(), canvas->image()));
        }
      }
    }
  }
}

// Both turns are tried so that the turned and the unturned way refuse alike.
TEST(StoredCanvasTest, RefusesWhatTheWholeCanvasRefuses) {
  PlainPicture picture = Flat(6, 4, 8, 9);
  // Five columns for a picture of six, on a canvas with room for either, so only the mismatch can
  // cause the failure. Gold is off in the first call, so the null filter is not the reason there.
  const CanvasPlacement wrong{10, 10, {0, 0, 5, 4}};
  for (QuarterTurn turn : {QuarterTurn::kNone, QuarterTurn::kClockwise}) {
    SCOPED_TRACE(int(turn));
    EXPECT_FALSE(EncodeStoredCanvas(picture.image(), wrong, turn, false, nullptr, 75))
        << "the rectangle must measure the picture";
    EXPECT_FALSE(TurnedCanvas(picture.image(), wrong, turn));
    const CanvasPlacement right{10, 10, {0, 0, 6, 4}};
    EXPECT_FALSE(EncodeStoredCanvas(picture.image(), right, turn, true, nullptr, 75))
        << "gold needs the image filter";
  }
}

// ---- Frame crops ----

TEST(CropTurnTest, ByPageFramePrinterAndPaper) {
  struct Case {
    bool landscape;
    int32_t printer, paper;
    // True for a frame higher than it is wide.
    bool high;
    QuarterTurn turn;
  };
  const Case cases[] = {
      {true, 0, 2, false, QuarterTurn::kCounterClockwise},
      {true, 0, 0, true, QuarterTurn::kCounterClockwise},
      {true, 1, 0, true, QuarterTurn::kClockwise},
      {true, 2, 1, true, QuarterTurn::kCounterClockwise},
      {true, 1, 0, false, QuarterTurn::kNone},
      {false, 0, 0, true, QuarterTurn::kNone},
      {false, 0, 3, false, QuarterTurn::kNone},
      {false, 1, 2, true, QuarterTurn::kClockwise},
      {false, 1, 1, false, QuarterTurn::kNone},  // portrait v5f, wide frame
      {false, 2, 0, false, QuarterTurn::kHalf},  // portrait v1a, wide frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.landscape << " " << c.printer << "/" << c.paper << " " << c.high);
    EXPECT_EQ(CropTurn(c.landscape, PrinterModel(c.printer), PaperKind(c.paper), c.high), c.turn);
  }
}

// Source levels are 10 * row + column, so 28 is row 2, column 8. The crop from column 8 to 12
// finds columns 8 and 9 and leaves the other two white; the half turn then reverses the whole
// crop, white included, which shows that filling comes before turning.
TEST(CutFrameCropTest, CutsTurnsAndFits) {
  auto scaler = Scaler();
  PlainPicture source =
      test::MakePicture(10, 6, 8, [](int x, int y, int) { return uint8_t(10 * y + x); });
  // Partly right of the source: the missing columns stay white.
  auto crop = CutFrameCrop(scaler.get(), source.image(), {8, 2, 12, 4}, QuarterTurn::kNone, 4, 2);
  ASSERT_TRUE(crop) << crop.error();
  EXPECT_TRUE(test::PixelsAre(crop->image(), {28, 29, 255, 255, 38, 39, 255, 255}));
  auto half = CutFrameCrop(scaler.get(), source.image(), {8, 2, 12, 4}, QuarterTurn::kHalf, 4, 2);
  ASSERT_TRUE(half);
  EXPECT_TRUE(test::PixelsAre(half->image(), {255, 255, 39, 38, 255, 255, 29, 28}));
  // The last two arguments are the size after the turn: a 2 x 1 piece becomes 1 wide and 2 high.
  // Clockwise puts the left pixel on top, giving 0, 1; the other direction would give 1, 0.
  auto turned =
      CutFrameCrop(scaler.get(), source.image(), {0, 0, 2, 1}, QuarterTurn::kClockwise, 1, 2);
  ASSERT_TRUE(turned);
  EXPECT_TRUE(test::PixelsAre(turned->image(), {0, 1}));
  // A crop wholly outside the source still succeeds and is all white, unlike the empty rectangle
  // further down, which is refused.
  auto outside =
      CutFrameCrop(scaler.get(), source.image(), {20, 20, 22, 21}, QuarterTurn::kNone, 2, 1);
  ASSERT_TRUE(outside);
  EXPECT_TRUE(test::PixelsAre(outside->image(), {255, 255}));
  // Scaled to the group preview's fitted size.
  auto fitted = CutFrameCrop(scaler.get(), source.image(), {0, 0, 10, 6}, QuarterTurn::kNone, 5, 3);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->image().width, 5);
  EXPECT_EQ(fitted->image().height, 3);
  EXPECT_FALSE(CutFrameCrop(scaler.get(), source.image(), {3, 3, 3, 5}, QuarterTurn::kNone, 2, 2));
  // The scaler is required even here, where a 2 x 2 piece goes into a 2 x 2 result and nothing has
  // to be scaled.
  EXPECT_FALSE(CutFrameCrop(nullptr, source.image(), {0, 0, 2, 2}, QuarterTurn::kNone, 2, 2));
}

// ---- Blend over white ----

TEST(BlendOverWhiteTest, MaskLevelsBlendTowardsWhite) {
  struct Case {
    uint8_t level, byte, result;
  };
  const Case cases[] = {{128, 200, 227}, {255, 37, 37}, {0, 37, 255}, {1, 0, 254}, {254, 255, 255}};
  for (int bits : {8, 24}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << bits << " bits, level " << int(c.level) << " byte " << int(c.byte));
      PlainPicture t = Flat(3, 2, bits, c.byte);
      PlainPicture m = Flat(3, 2, 8, c.level);
      ASSERT_TRUE(BlendOverWhite(t.image(), m.image()));
      for (int32_t y = 0; y < 2; ++y)
        for (int i = 0; i < 3 * bits / 8; ++i) ASSERT_EQ(t.Row(y)[i], c.result);
    }
  }
}

TEST(BlendOverWhiteTest, RowsOfMixedLevelsFollowTheRuleAtEveryPixel) {
  // Runs of 0 and 255 and single levels between them, over odd widths with padded rows.
  auto level = [](int x, int y, int) {
    // Runs are three pixels long and each row starts one run later than the row above. In row 0,
    // columns 0 to 2 are 0, 3 to 5 are 255, 6 to 8 are 46 to 48, and 9 to 11 are 255, 254, 253.
    // Even at width 1 the three rows give 0, 255 and 40, so clear, full and mixed levels are all
    // met.
    const int run = (x + 3 * y) / 3 % 4;
    return uint8_t(run == 0 ? 0 : run == 1 ? 255 : run == 2 ? 40 + x : 255 - x % 3);
  };
  // Depends on the channel too, so a blend that reads the wrong byte of a pixel shows up. Larger
  // sums wrap around in uint8_t.
  auto byte = [](int x, int y, int c) { return uint8_t(x * 29 + y * 7 + c * 61); };
  for (int bits : {8, 24}) {
    for (int width : {1, 7, 13}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << width << " wide");
      PlainPicture t = test::MakePicture(width, 3, bits, byte);
      PlainPicture m = test::MakePicture(width, 3, 8, level);
      ASSERT_TRUE(BlendOverWhite(t.image(), m.image()));
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x)
          for (int c = 0; c < bits / 8; ++c) {
            // Level and byte are worked out again from the lambdas because the blend has
            // overwritten the template in place.
            const int l = level(x, y, 0);
            // Keep this order of operations. The cast cuts off the fraction, so another way of
            // rounding, such as dividing by 255 at the end, can land on the other side of a whole
            // number and differ by one.
            const uint8_t expected = uint8_t(l * (1.0 / 255) * byte(x, y, c) + (255 - l));
            ASSERT_EQ(t.Row(y)[x * bits / 8 + c], expected) << x << ", " << y;
          }
    }
  }
}

// The mask must have the template's size and 8 bits. Both bad masks are filled with 0, which would
// turn the bytes they reach to 255 if a blend began before the check.
TEST(BlendOverWhiteTest, RefusesMismatchesAndChangesNothing) {
  PlainPicture t = Flat(3, 2, 24, 9);
  PlainPicture narrow = Flat(2, 2, 8, 0);
  PlainPicture colour_mask = Flat(3, 2, 24, 0);
  EXPECT_FALSE(BlendOverWhite(t.image(), narrow.image()));
  EXPECT_FALSE(BlendOverWhite(t.image(), colour_mask.image()));
  // Byte 8 of row 1 is the last byte of the last pixel, read after both refused calls.
  EXPECT_EQ(t.Row(1)[8], 9);
}

}  // namespace
}  // namespace lumo
