/*
 * Tests the BMP side of the picture codec on files built in memory. A BmpSpec describes a file,
 * PackRows turns pixel values into row bytes and BuildBmp lays out headers, masks, palette and
 * data. Decoding cases pair such a file with the pixels it must give and read it at 24 and 8 bits;
 * a second group encodes pictures, checks the bytes and reads them back. The last group breaks
 * small valid specs, by changing fields or cutting the file, and expects decoding to fail.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/picture_codec.h"
#include "platform/byte_order.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

// A BMP file laid out field by field, so each test can say exactly what the file holds.
struct BmpSpec {
  // 12 selects the short header with 16-bit sizes; any other value uses the 40-byte field layout,
  // with bytes beyond it zero unless masks fill them.
  uint32_t header_size = 40;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows top-down
  uint16_t bits = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks{};    // after a 40-byte header, else inside the header
  std::vector<uint32_t> palette{};  // 0xRRGGBB
  int64_t colours_used = -1;        // -1: the palette's size
  // Copied as they stand: neither length nor padding is checked against width, height and bits, so
  // a spec can hold less data than its header promises.
  std::vector<uint8_t> pixels{};
};

// Works front to back: fixed fields first, then masks and palette appended, then the pixel offset
// and file size patched in once the lengths are known.
std::vector<uint8_t> BuildBmp(const BmpSpec& s) {
  const bool core = s.header_size == 12;
  // Zero-filled, so fields not written below read as 0, such as the masks of a 108-byte header
  // whose spec gives none.
  std::vector<uint8_t> out(14 + s.header_size);
  out[0] = 'B';
  out[1] = 'M';
  // Points into out, so it is valid only until the first append below, which may move the storage.
  uint8_t* h = out.data() + 14;
  WriteLE32(h, s.header_size);
  if (core) {
    // Both sizes are cut to 16 bits, so a height of -2 would be stored as 65534 and can't ask for
    // top-down rows here.
    WriteLE16(h + 4, uint16_t(s.width));
    WriteLE16(h + 6, uint16_t(s.height));
    WriteLE16(h + 8, 1);
    WriteLE16(h + 10, s.bits);
  } else {
    WriteLE32(h + 4, uint32_t(s.width));
    WriteLE32(h + 8, uint32_t(s.height));
    WriteLE16(h + 12, 1);
    WriteLE16(h + 14, s.bits);
    WriteLE32(h + 16, s.compression);
    WriteLE32(h + 20, uint32_t(s.pixels.size()));
    WriteLE32(h + 32, uint32_t(s.colours_used < 0 ? s.palette.size() : s.colours_used));
    // Longer headers hold the masks themselves: three end at byte 52, four at byte 56. The header
    // must be long enough for the masks given.
    for (size_t m = 0; m < s.masks.size() && s.header_size > 40; ++m)
      WriteLE32(h + 40 + 4 * m, s.masks[m]);
  }
  auto append32 = [&](uint32_t v) {
    uint8_t b[4];
    WriteLE32(b, v);
    out.insert(out.end(), b, b + 4);
  };
  if (s.header_size == 40)
    for (uint32_t m : s.masks) append32(m);
  // Entries go out blue, green, red. With the 12-byte header they are 3 bytes long; otherwise a
  // zero fourth byte follows.
  for (uint32_t c : s.palette) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
    out.push_back(uint8_t(c >> 16));
    if (!core) out.push_back(0);
  }
  // Taken here because out now ends exactly where the pixels will begin.
  WriteLE32(out.data() + 10, uint32_t(out.size()));
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  // Counts the whole file, so it has to come after the pixels are in place.
  WriteLE32(out.data() + 2, uint32_t(out.size()));
  return out;
}

// Rows of pixel values, top row first, packed as BMP rows padded to 4 bytes. 24-bit values are
// 0xRRGGBB; wider values are stored little-endian.
std::vector<uint8_t> PackRows(const std::vector<std::vector<uint32_t>>& rows, int bits,
                              bool top_down = false) {
  std::vector<uint8_t> out;
  // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 = 12
  // bytes for 9 of data. The first row sets the width, so rows must not be empty and no row may be
  // longer than the first.
  const size_t row_bytes = (rows[0].size() * bits + 31) / 32 * 4;
  for (size_t i = 0; i < rows.size(); ++i) {
    // BMP stores the bottom row first unless the height is negative, so top_down must agree with
    // the sign of the spec's height.
    const std::vector<uint32_t>& row = rows[top_down ? i : rows.size() - 1 - i];
    std::vector<uint8_t> packed(row_bytes, 0);
    for (size_t x = 0; x < row.size(); ++x) {
      if (bits < 8) {
        size_t bit = x * bits;
        // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0,
        // so 1, 2 pack to 0x12. A value too big for its bits would spill into a neighbour.
        packed[bit / 8] |= uint8_t(row[x] << (8 - bits - bit % 8));
      } else {
        // Lowest byte first, so 0x336699 at 24 bits becomes 99 66 33, which is BMP's blue, green,
        // red order.
        for (int k = 0; k < bits / 8; ++k) packed[x * bits / 8 + k] = uint8_t(row[x] >> (8 * k));
      }
    }
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

// Sixteen entries fill a 4-bit palette; shorter ones are cut from the front. Entry 0 isn't black,
// so a pixel left at index 0 can be told from an index past the palette.
const std::vector<uint32_t> kColours = {
    0x336699, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x804020, 0x123456, 0xFEDCBA,
    0x010203, 0x7F7F7F, 0xA0B0C0, 0x0F1E2D, 0xC8C800, 0x00C8C8, 0xC800C8, 0x646464,
};

// Gives the expected colours in the rows' own order, top row first. An index with no entry becomes
// 0.
std::vector<uint32_t> ThroughPalette(const std::vector<std::vector<uint32_t>>& rows,
                                     const std::vector<uint32_t>& palette) {
  std::vector<uint32_t> out;
  for (const auto& row : rows)
    for (uint32_t i : row) out.push_back(i < palette.size() ? palette[i] : 0);
  return out;
}

std::vector<uint32_t> Flatten(const std::vector<std::vector<uint32_t>>& rows) {
  std::vector<uint32_t> out;
  for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

struct DecodeCase {
  std::string name;
  std::vector<uint8_t> file;
  int bits;  // as reported
  bool palette;
  std::vector<uint32_t> expected;  // 0xAARRGGBB, top row first; alpha only when bits is 32
  // Lets GoogleTest print the name instead of dumping the file's bytes when a case fails.
  friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

// Each case covers one way of storing pixels. Indexed files are reported as 8 bits with a palette
// even when they store 1 or 4 bits a pixel.
std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  const std::vector<std::vector<uint32_t>> indices4 = {{1, 2, 3, 4, 5}, {15, 0, 7, 9, 10}};
  const std::vector<uint32_t> first16(kColours.begin(), kColours.end());

  {
    std::vector<std::vector<uint32_t>> rows = {{0, 1, 1, 0, 1}, {1, 0, 0, 1, 0}};
    std::vector<uint32_t> palette = {0x102030, 0xF0E0D0};
    cases.push_back(
        {"OneBit",
         BuildBmp(
             {.width = 5, .height = 2, .bits = 1, .palette = palette, .pixels = PackRows(rows, 1)}),
         8, true, ThroughPalette(rows, palette)});
  }
  // Sixteen 3-byte entries after the 12-byte header put the pixels at 14 + 12 + 48 = 74; reading
  // 4-byte entries would shift the colours.
  cases.push_back({"FourBitCoreHeader",
                   BuildBmp({.header_size = 12,
                             .width = 5,
                             .height = 2,
                             .bits = 4,
                             .palette = first16,
                             .pixels = PackRows(indices4, 4)}),
                   8, true, ThroughPalette(indices4, first16)});
  // The file holds 16 entries while its count field says 0, which at 4 bits has to be read as 16.
  cases.push_back({"FourBitPaletteCountZeroMeansAll",
                   BuildBmp({.width = 5,
                             .height = 2,
                             .bits = 4,
                             .palette = first16,
                             .colours_used = 0,
                             .pixels = PackRows(indices4, 4)}),
                   8, true, ThroughPalette(indices4, first16)});
  {
    // Indices past a short palette are black.
    std::vector<std::vector<uint32_t>> rows = {{0, 1, 2}, {3, 200, 1}};
    std::vector<uint32_t> palette(kColours.begin(), kColours.begin() + 4);
    // The negative height and the true passed to PackRows go together; changing one alone would
    // flip the rows.
    cases.push_back({"EightBitTopDownShortPalette",
                     BuildBmp({.width = 3,
                               .height = -2,
                               .bits = 8,
                               .palette = palette,
                               .pixels = PackRows(rows, 8, true)}),
                     8, true, ThroughPalette(rows, palette)});
  }
  {
    // Five bits a channel, widened to 0 to 255: 0x4210 holds 16 in each, and 16 * 255 / 31 = 131.6
    // gives 0x84.
    std::vector<std::vector<uint32_t>> rows = {{0x7C00, 0x03E0, 0x001F}, {0x4210, 0x7FFF, 0}};
    cases.push_back({"Rgb555",
                     BuildBmp({.width = 3, .height = 2, .bits = 16, .pixels = PackRows(rows, 16)}),
                     24,
                     false,
                     {0xFF0000, 0x00FF00, 0x0000FF, 0x848484, 0xFFFFFF, 0}});
  }
  {
    std::vector<std::vector<uint32_t>> rows = {{0xF800, 0x07E0, 0x001F}, {0x8410, 0xFFFF, 0}};
    // Green has six bits here, so 0x8410 holds 16, 32, 16: 32 * 255 / 63 = 129.5 gives 0x82 beside
    // 0x84 for red and blue.
    std::vector<uint32_t> expected = {0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0xFFFFFF, 0};
    // With 40 the masks follow the header, with 52 they are part of it. Pixels start at 66 both
    // ways, so the two files differ only in the header size field.
    for (uint32_t header : {40u, 52u}) {
      cases.push_back({"Bitfields565Header" + std::to_string(header),
                       BuildBmp({.header_size = header,
                                 .width = 3,
                                 .height = 2,
                                 .bits = 16,
                                 .compression = 3,
                                 .masks = {0xF800, 0x07E0, 0x001F},
                                 .pixels = PackRows(rows, 16)}),
                       24, false, expected});
    }
  }
  {
    std::vector<std::vector<uint32_t>> rows = {{0x102030, 0xFFFFFF, 0x000001},
                                               {0xAABBCC, 0x010000, 0x00FF00}};
    cases.push_back({"Bgr24BottomUp",
                     BuildBmp({.width = 3, .height = 2, .pixels = PackRows(rows, 24)}), 24, false,
                     Flatten(rows)});
    cases.push_back(
        {"Bgr24TopDownV4Header",
         BuildBmp(
             {.header_size = 108, .width = 3, .height = -2, .pixels = PackRows(rows, 24, true)}),
         24, false, Flatten(rows)});
  }
  {
    // The fourth byte of a plain 32-bit file counts as alpha only when some pixel sets it.
    std::vector<std::vector<uint32_t>> unused = {{0x102030, 0xFFFFFF}, {0x000000, 0x405060}};
    // With no fourth byte set, the file is reported as 24 bits and its 8-bit form holds grey
    // levels rather than alpha.
    cases.push_back(
        {"Bgrx32ZeroFourthByte",
         BuildBmp({.width = 2, .height = 2, .bits = 32, .pixels = PackRows(unused, 32)}), 24, false,
         Flatten(unused)});
    std::vector<std::vector<uint32_t>> alpha = {{0x00102030, 0xFFFFFFFF}, {0x80000000, 0x01405060}};
    // The first pixel keeps its alpha of 0 although others set theirs, so the 8-bit destination
    // must receive 0x00, 0xFF, 0x80, 0x01.
    cases.push_back({"Bgra32AlphaInUse",
                     BuildBmp({.width = 2, .height = 2, .bits = 32, .pixels = PackRows(alpha, 32)}),
                     32, false, Flatten(alpha)});
    cases.push_back({"Bgra32BitfieldsV3Header",
                     BuildBmp({.header_size = 56,
                               .width = 2,
                               .height = 2,
                               .bits = 32,
                               .compression = 3,
                               .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                               .pixels = PackRows(alpha, 32)}),
                     32, false, Flatten(alpha)});
    // Red in the low byte: the masks, not the byte order, place the channels.
    std::vector<std::vector<uint32_t>> rgba = {{0x00302010, 0xFFFFFFFF}, {0x80000000, 0x01605040}};
    // The masks read 0x00302010 as red 0x10, green 0x20, blue 0x30, which is 0x102030, so the
    // expected list is the one the cases above use.
    cases.push_back({"Rgba32BitfieldsV5Header",
                     BuildBmp({.header_size = 124,
                               .width = 2,
                               .height = 2,
                               .bits = 32,
                               .compression = 3,
                               .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                               .pixels = PackRows(rgba, 32)}),
                     32, false, Flatten(alpha)});
  }
  {
    // 5 x 4: a run, an absolute run, a delta over a whole row, and an end of picture before
    // the last row is full. Unwritten pixels are palette index 0.
    std::vector<uint8_t> rle = {
        0x02, 0x01, 0x00, 0x03, 0x02, 0x03, 0x01, 0x00,  // bottom row: 1 1 2 3 1
        0x00, 0x00,                                      // end of line
        0x00, 0x02, 0x02, 0x01,                          // delta: 2 right, 1 up
        0x03, 0x04, 0x00, 0x00,                          // 4 4 4 at x = 2
        0x01, 0x02, 0x00, 0x01,                          // top row: 2, then end of picture
    };
    // After the first end of line the position is x = 0 in the second row from the bottom. The
    // delta makes it x = 2 in the third, so the second row stays at index 0.
    std::vector<std::vector<uint32_t>> rows = {
        {2, 0, 0, 0, 0}, {0, 0, 4, 4, 4}, {0, 0, 0, 0, 0}, {1, 1, 2, 3, 1}};
    std::vector<uint32_t> palette(kColours.begin(), kColours.begin() + 5);
    cases.push_back({"Rle8WithDelta",
                     BuildBmp({.width = 5,
                               .height = 4,
                               .bits = 8,
                               .compression = 1,
                               .palette = palette,
                               .pixels = rle}),
                     8, true, ThroughPalette(rows, palette)});
  }
  {
    // Each data byte holds two pixels, high half first: a count of 3 with 0x12 alternates to 1 2
    // 1. The absolute run takes 0x34 0x50 with the last half unused; two bytes are already an even
    // number, so no padding byte follows, unlike the three-byte run in the 8-bit case.
    std::vector<uint8_t> rle = {
        0x03, 0x12, 0x00, 0x03, 0x34, 0x50,  // bottom row: 1 2 1, then absolute 3 4 5
        0x00, 0x00,                          // end of line
        0x00, 0x02, 0x03, 0x00,              // delta: 3 right
        0x02, 0x67, 0x00, 0x01,              // 6 7, end of picture
    };
    std::vector<std::vector<uint32_t>> rows = {{0, 0, 0, 6, 7, 0}, {1, 2, 1, 3, 4, 5}};
    std::vector<uint32_t> palette(kColours.begin(), kColours.begin() + 8);
    cases.push_back({"Rle4WithDelta",
                     BuildBmp({.width = 6,
                               .height = 2,
                               .bits = 4,
                               .compression = 2,
                               .palette = palette,
                               .pixels = rle}),
                     8, true, ThroughPalette(rows, palette)});
  }
  return cases;
}

class BmpDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// The reported depth and palette flag describe the file, so they must be the same for both
// destination depths.
TEST_P(BmpDecodeTest, GivesThePixelsAndTheStoredDepth) {
  const DecodeCase& c = GetParam();
  std::vector<uint32_t> colours, levels;
  for (uint32_t p : c.expected) {
    uint8_t r = uint8_t(p >> 16), g = uint8_t(p >> 8), b = uint8_t(p);
    // Alpha is dropped, not applied: 0x01405060 must come out as 0x405060.
    colours.push_back(p & 0xFFFFFF);
    // For a file with alpha the 8-bit destination gets the alpha channel; for others it gets the
    // grey of the colour.
    levels.push_back(c.bits == 32 ? p >> 24 : GreyOf(b, g, r));
  }
  for (int bits : {24, 8}) {
    SCOPED_TRACE(bits);
    auto decoded = DecodePicture(c.file, PictureType::kBmp, bits);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->info.bits, c.bits);
    EXPECT_EQ(decoded->info.palette, c.palette);
    EXPECT_TRUE(test::PixelsAre(decoded->picture.image(), bits == 24 ? colours : levels));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpDecodeTest, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& param_info) { return param_info.param.name; });

struct RoundTrip {
  int bits;
  int width;
};

class BmpRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// Checks the encoded bytes before decoding them, because an encoder and a decoder that share a
// mistake would still agree with each other.
TEST_P(BmpRoundTripTest, WritesBottomUpPaddedRowsAndReadsThemBack) {
  const RoundTrip& c = GetParam();
  const int height = 3;
  // Levels change with column, row and channel, so swapped rows or channels show up; sums above
  // 255 wrap.
  PlainPicture picture = test::MakePicture(c.width, height, c.bits, [](int x, int y, int ch) {
    return uint8_t(40 * x + 70 * y + 30 * ch + 1);
  });
  auto file = EncodePicture(PictureType::kBmp, picture.image(), 75);
  ASSERT_TRUE(file) << file.error();

  const int32_t stride = StrideFor(c.width, c.bits);
  // 14 bytes of file header and 40 of picture header, then 256 four-byte palette entries at 8
  // bits. Width 5 at 8 bits gives 1078 + 3 * 8 = 1102 bytes.
  const uint32_t offset = 54 + (c.bits == 8 ? 1024 : 0);
  // Fatal on a mismatch, so the reads at fixed offsets below stay inside the file.
  ASSERT_EQ(file->size(), offset + size_t(stride) * height);
  EXPECT_EQ(ReadLE32(file->data() + 10), offset);
  EXPECT_EQ(ReadLE32s(file->data() + 22), height);  // positive: bottom row first
  // The picture's last row comes first in the data. Padding bytes are left out of the comparison.
  EXPECT_EQ(
      std::memcmp(file->data() + offset, picture.Row(height - 1), size_t(c.width) * c.bits / 8), 0);
  // Grey levels are stored as palette indices, so entry i has to be the grey i: entry 128 is
  // 0x00808080.
  if (c.bits == 8) {
    for (int i : {0, 1, 128, 255})
      EXPECT_EQ(ReadLE32(file->data() + 54 + 4 * i), uint32_t(i) * 0x010101u) << i;
  }

  auto decoded = DecodePicture(*file, PictureType::kBmp, c.bits);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->info.bits, c.bits);
  EXPECT_EQ(decoded->info.palette, c.bits == 8);
  EXPECT_TRUE(test::SamePixels(decoded->picture.image(), picture.image()));
}

// Odd widths need padding at both depths: 1, 3 and 5 pixels take 4, 4 and 8 bytes at 8 bits, and
// 4, 12 and 16 at 24 bits.
INSTANTIATE_TEST_SUITE_P(DepthsAndOddWidths, BmpRoundTripTest,
                         ::testing::Values(RoundTrip{8, 1}, RoundTrip{8, 3}, RoundTrip{8, 5},
                                           RoundTrip{24, 1}, RoundTrip{24, 3}, RoundTrip{24, 5}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.bits) + "BitsWidth" +
                                  std::to_string(param_info.param.width);
                         });

BmpSpec Valid24() {
  return {.width = 3, .height = 2, .pixels = PackRows({{1, 2, 3}, {4, 5, 6}}, 24)};
}

BmpSpec Valid8() {
  return {.width = 3,
          .height = 2,
          .bits = 8,
          .palette = {kColours.begin(), kColours.begin() + 4},
          .pixels = PackRows({{0, 1, 2}, {3, 2, 1}}, 8)};
}

// Puts raw codes into an otherwise well-formed 8-bit file. Nothing is added to them: padding and
// the end marker are up to the caller.
BmpSpec Rle8(std::vector<uint8_t> data, int32_t width = 4, int32_t height = 2) {
  return {.width = width,
          .height = height,
          .bits = 8,
          .compression = 1,
          .palette = {kColours.begin(), kColours.begin() + 4},
          .pixels = std::move(data)};
}

// Takes the file by value, so one valid file can serve several cases. The edit gets a bare pointer
// and must stay within the file's length.
template <class Edit>
std::vector<uint8_t> Edited(std::vector<uint8_t> file, Edit edit) {
  edit(file.data());
  return file;
}

TEST(BmpBadInputTest, EveryBrokenFileFailsCleanly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  std::vector<uint8_t> valid24 = BuildBmp(Valid24());
  // The data stays at six pixels; the header alone claims 30000 rows of 90000 bytes, 2.7 billion
  // in all.
  BmpSpec huge = Valid24();
  huge.width = 30000;
  huge.height = 30000;
  BmpSpec wide = Valid24();
  wide.width = 70000;
  wide.height = 10;
  BmpSpec many_colours = Valid8();
  many_colours.colours_used = 100000;
  // 256 entries need 1024 bytes, but only 16 of palette and 8 of pixels follow the header.
  BmpSpec palette_past_end = Valid8();
  palette_past_end.colours_used = 256;
  // As 16-bit pixels the picture needs 16 bytes and 24 are stored, so the masks are what has to be
  // refused.
  BmpSpec empty_mask = Valid24();
  empty_mask.bits = 16;
  empty_mask.compression = 3;
  empty_mask.masks = {0xF800, 0, 0x001F};
  BmpSpec split_mask = empty_mask;
  // 0x0F0F has two separate groups of set bits, so no single shift turns it into one channel
  // value.
  split_mask.masks = {0xF800, 0x0F0F, 0x001F};
  BmpSpec wide_mask = empty_mask;
  // Bit 16 is set, one past the top of a 16-bit pixel.
  wide_mask.masks = {0x1F800, 0x07E0, 0x001F};
  BmpSpec seven_bits = Valid24();
  seven_bits.bits = 7;
  BmpSpec jpeg = Valid24();
  jpeg.compression = 4;
  BmpSpec rle_depth = Rle8({0x00, 0x01});
  rle_depth.bits = 4;
  BmpSpec unknown_header = Valid24();
  unknown_header.header_size = 64;

  // The edits patch file offsets: 10 is the pixel offset, 18 the width, 22 the height. Height 3
  // needs 36 bytes against 24 stored, and INT32_MIN has no positive counterpart in 32 bits. The
  // run-length cases are 4 x 2, so a run of 5 or a delta 3 rows up leaves the picture.
  // Rle8WithDelta may stop early because it has an end-of-picture code; data that just runs out
  // must fail.
  const Case cases[] = {
      {"empty", {}},
      {"signature only", {'B', 'M'}},
      {"not a BMP", Edited(valid24, [](uint8_t* p) { p[1] = 'X'; })},
      {"70000 x 10", BuildBmp(wide)},
      {"30000 x 30000, above 1 GiB", BuildBmp(huge)},
      {"zero width", Edited(valid24, [](uint8_t* p) { WriteLE32(p + 18, 0); })},
      {"negative width", Edited(valid24, [](uint8_t* p) { WriteLE32(p + 18, uint32_t(-3)); })},
      {"most negative height",
       Edited(valid24, [](uint8_t* p) { WriteLE32(p + 22, uint32_t(INT32_MIN)); })},
      {"pixel offset past the end",
       Edited(valid24, [&](uint8_t* p) { WriteLE32(p + 10, uint32_t(valid24.size() + 100)); })},
      {"pixel offset inside the header",
       Edited(valid24, [](uint8_t* p) { WriteLE32(p + 10, 20); })},
      {"taller than its data", Edited(valid24, [](uint8_t* p) { WriteLE32(p + 22, 3); })},
      {"absurd palette count", BuildBmp(many_colours)},
      {"palette past the end", BuildBmp(palette_past_end)},
      {"unknown header size", BuildBmp(unknown_header)},
      {"7 bits a pixel", BuildBmp(seven_bits)},
      {"empty mask", BuildBmp(empty_mask)},
      {"mask of two runs", BuildBmp(split_mask)},
      {"mask wider than the pixel", BuildBmp(wide_mask)},
      {"JPEG compression", BuildBmp(jpeg)},
      {"run-length coding on the wrong depth", BuildBmp(rle_depth)},
      {"run past the row", BuildBmp(Rle8({0x05, 0x01, 0x00, 0x01}))},
      {"absolute run past the row", BuildBmp(Rle8({0x00, 0x05, 1, 2, 3, 1, 2, 0, 0x00, 0x01}))},
      {"delta past the picture", BuildBmp(Rle8({0x00, 0x02, 0x00, 0x03, 0x00, 0x01}))},
      {"run below the last row", BuildBmp(Rle8({0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01}))},
      {"run-length data ending inside the picture", BuildBmp(Rle8({0x04, 0x01, 0x00, 0x00}))},
      {"absolute run cut short", BuildBmp(Rle8({0x00, 0x04, 1, 2}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int bits : {24, 8}) EXPECT_FALSE(DecodePicture(c.file, PictureType::kBmp, bits));
  }
}

TEST(BmpBadInputTest, EveryTruncationFails) {
  // The codes fill both rows, 1 1 1 1 and 1 2 3 0, before the end marker. Four absolute bytes are
  // an even count, so the 0 is a pixel and not padding.
  const std::vector<uint8_t> rle = {0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 1, 2, 3, 0, 0x00, 0x01};
  const std::vector<uint8_t> files[] = {BuildBmp(Valid24()), BuildBmp(Valid8()),
                                        BuildBmp(Rle8(rle))};
  for (const std::vector<uint8_t>& file : files)
    EXPECT_TRUE(test::EveryCutFails(file, PictureType::kBmp));
}

}  // namespace
}  // namespace lumo
