/*
 * Checks the GIF codec from both sides. For reading, a GifShape describes a picture in digits,
 * BuildGif turns it into file bytes in memory with giflib, and DecodePicture's result is compared
 * with a canvas worked out by hand. Broken files start from one valid file whose bytes are
 * patched, in part at offsets counted from FrameOffset. For writing, EncodePicture's output goes
 * back through DecodePicture and is measured against the source.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/picture_codec.h"
#include "platform/byte_order.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

// `rows` must hold `height` strings of at least `width` digits, and a digit is the palette index
// itself. Rows stay top to bottom even when `interlaced` is set; BuildGif reorders them.
struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  std::vector<uint32_t> local_colours{};  // 0xRRGGBB; empty: none
  std::vector<std::string> rows{};        // one digit a pixel, top row first
};

struct GifShape {
  int width = 0;
  int height = 0;
  int background = 0;
  std::vector<uint32_t> global_colours{};
  std::vector<GifFrame> frames{};
};

struct MapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::unique_ptr<ColorMapObject, MapFree> MakeMap(const std::vector<uint32_t>& colours) {
  if (colours.empty()) return nullptr;
  // GifMakeMapObject returns null unless the count is a power of two, so 5 colours get a map of 8:
  // 2, 4, 8.
  int size = 2;
  while (size < int(colours.size())) size *= 2;
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(size, nullptr));
  for (size_t i = 0; i < colours.size(); ++i)
    map->Colors[i] = {uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i])};
  return map;
}

// giflib's output callback: `UserData` is the vector given to EGifOpen, and returning less than
// `length` would count as a write error.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Written with giflib's own encoder; interlaced frames are handed over in pass order.
std::vector<uint8_t> BuildGif(const GifShape& s) {
  std::vector<uint8_t> out;
  int error = 0;
  // giflib keeps the address of `out` until EGifCloseFile, which also writes the trailer, so the
  // bytes are complete only after that call.
  GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
  EXPECT_NE(gif, nullptr);
  if (gif == nullptr) return out;
  EGifSetGifVersion(gif, true);
  auto global = MakeMap(s.global_colours);
  EXPECT_EQ(EGifPutScreenDesc(gif, s.width, s.height, 8, s.background, global.get()), GIF_OK);
  const char comment[] = "made by a test";
  EXPECT_EQ(EGifPutExtension(gif, COMMENT_EXT_FUNC_CODE, sizeof comment - 1, comment), GIF_OK);
  for (const GifFrame& f : s.frames) {
    auto local = MakeMap(f.local_colours);
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local.get()),
              GIF_OK);
    std::vector<int> order;
    if (f.interlaced) {
      // The four GIF passes start at rows 0, 4, 2 and 1 with steps 8, 8, 4 and 2. Ten rows go out
      // as 0 8, then 4, then 2 6, then 1 3 5 7 9.
      for (int start : {0, 4, 2, 1})
        for (int y = start; y < f.height; y += start == 0 ? 8 : start * 2) order.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    for (int y : order) {
      std::vector<GifPixelType> line;
      for (char c : f.rows[size_t(y)]) line.push_back(GifPixelType(c - '0'));
      EXPECT_EQ(EGifPutLine(gif, line.data(), f.width), GIF_OK);
    }
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  return out;
}

// The picture expected on the canvas, one digit a pixel, through one palette.
std::vector<uint32_t> Canvas(const std::vector<std::string>& rows,
                             const std::vector<uint32_t>& palette) {
  std::vector<uint32_t> out;
  for (const std::string& row : rows)
    for (char c : row) out.push_back(palette[size_t(c - '0')]);
  return out;
}

const std::vector<uint32_t> kGlobal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                       0xFFFFFF, 0x808080, 0x123456, 0xFEDCBA};
const std::vector<uint32_t> kLocal = {0x102030, 0x405060, 0x708090, 0xA0B0C0};

struct DecodeCase {
  std::string name;
  GifShape shape;
  std::vector<uint32_t> expected;  // 0xRRGGBB, the whole canvas
  friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<DecodeCase> DecodeCases() {
  const std::vector<std::string> four_by_three = {"0123", "4567", "7654"};
  std::vector<std::string> ten_rows;
  for (int y = 0; y < 10; ++y) ten_rows.push_back(std::string(3, char('0' + y % 8)));
  // The clipped frame as an example: it is 4 x 4 at (2, 1) on a 4 x 3 canvas, so just columns 0
  // and 1 of its rows 0 and 1 land, giving 12 and 43 at the right of canvas rows 1 and 2; the rest
  // keeps background colour 5.
  return {
      {"OnlyTheFirstFrameCounts",
       {4,
        3,
        0,
        kGlobal,
        {{0, 0, 4, 3, false, {}, four_by_three},
         {0, 0, 4, 3, false, {}, {"1111", "1111", "1111"}}}},
       Canvas(four_by_three, kGlobal)},
      {"LocalColoursWin",
       {2, 2, 0, kGlobal, {{0, 0, 2, 2, false, kLocal, {"01", "23"}}}},
       Canvas({"01", "23"}, kLocal)},
      {"InterlacedRowsInPlace",
       {3, 10, 0, kGlobal, {{0, 0, 3, 10, true, {}, ten_rows}}},
       Canvas(ten_rows, kGlobal)},
      {"FrameSmallerThanTheCanvas",
       {5, 4, 2, kGlobal, {{1, 1, 3, 2, false, {}, {"345", "670"}}}},
       Canvas({"22222", "23452", "26702", "22222"}, kGlobal)},
      {"FramePartlyOutsideIsClipped",
       {4, 3, 5, kGlobal, {{2, 1, 4, 4, false, {}, {"1234", "4321", "7777", "6666"}}}},
       Canvas({"5555", "5512", "5543"}, kGlobal)},
      {"FrameWhollyOutsideLeavesBackground",
       {3, 2, 1, kGlobal, {{10, 10, 2, 2, false, {}, {"33", "33"}}}},
       Canvas({"111", "111"}, kGlobal)},
  };
}

class GifDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(GifDecodeTest, GivesTheCanvasThroughThePalette) {
  const DecodeCase& c = GetParam();
  std::vector<uint8_t> file = BuildGif(c.shape);
  std::vector<uint32_t> levels;
  // Expected colours are 0xRRGGBB while GreyOf takes blue, green, red, so the low byte goes first:
  // 0xFF0000 becomes GreyOf(0, 0, 255).
  for (uint32_t p : c.expected)
    levels.push_back(GreyOf(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)));
  for (int bits : {24, 8}) {
    SCOPED_TRACE(bits);
    auto decoded = DecodePicture(file, PictureType::kGif, bits);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->info.width, c.shape.width);
    EXPECT_EQ(decoded->info.height, c.shape.height);
    // `info` describes the stored file, so it reports 8 bits with a palette even when the
    // destination has 24.
    EXPECT_EQ(decoded->info.bits, 8);
    EXPECT_TRUE(decoded->info.palette);
    EXPECT_TRUE(test::PixelsAre(decoded->picture.image(), bits == 24 ? c.expected : levels));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GifDecodeTest, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& param_info) { return param_info.param.name; });

// Four colours make the global map 12 bytes long, which the case that erases the map relies on.
GifShape OneFrame() {
  return {
      3, 2, 0, {kGlobal.begin(), kGlobal.begin() + 4}, {{0, 0, 3, 2, false, {}, {"012", "321"}}}};
}

// Offset of the first frame's descriptor in a file from BuildGif: signature and screen (13),
// the global map, then the comment extension.
size_t FrameOffset(const std::vector<uint8_t>& file) {
  // Bit 7 of byte 10 says a global map follows, and its low three bits n give 2^(n+1) entries of
  // three bytes. For four colours n is 1, so the map takes 3 << 2 = 12 bytes and `at` becomes 25.
  size_t at = 13 + ((file[10] & 0x80) ? 3u << ((file[10] & 7) + 1) : 0u);
  at += 2;  // introducer and label
  while (file[at] != 0) at += 1 + file[at];
  // Sub-blocks are a length byte and that many data bytes, ended by a zero length. The
  // 14-character comment moves `at` from 27 to 42, and the frame begins at 43.
  return at + 1;
}

template <class Edit>
std::vector<uint8_t> Edited(std::vector<uint8_t> file, Edit edit) {
  edit(file);
  return file;
}

TEST(GifBadInputTest, EveryBrokenFileFailsCleanly) {
  const std::vector<uint8_t> valid = BuildGif(OneFrame());
  ASSERT_TRUE(DecodePicture(valid, PictureType::kGif, 24));
  const size_t frame = FrameOffset(valid);
  ASSERT_EQ(valid[frame], ',');
  GifShape no_frame = OneFrame();
  no_frame.frames.clear();

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // Counted from the comma at `frame`, the width is at 5, the height at 7, the LZW code size at
  // 10, the first data block's length at 11 and its data at 12. The screen width and height sit at
  // bytes 6 and 8 of the file.
  const Case cases[] = {
      {"empty", {}},
      {"signature only", {'G', 'I', 'F', '8', '9', 'a'}},
      {"not a GIF", Edited(valid, [](auto& f) { f[0] = 'X'; })},
      {"screen 65535 x 65535, above 1 GiB", Edited(valid,
                                                   [](auto& f) {
                                                     WriteLE16(&f[6], 65535);
                                                     WriteLE16(&f[8], 65535);
                                                   })},
      {"screen without width", Edited(valid, [](auto& f) { WriteLE16(&f[6], 0); })},
      {"frame without width", Edited(valid, [&](auto& f) { WriteLE16(&f[frame + 5], 0); })},
      {"frame 65535 x 65535", Edited(valid,
                                     [&](auto& f) {
                                       WriteLE16(&f[frame + 5], 65535);
                                       WriteLE16(&f[frame + 7], 65535);
                                     })},
      {"no colour map at all", Edited(valid,
                                      [](auto& f) {
                                        // giflib will not write this: drop the 4-colour global map.
                                        f.erase(f.begin() + 13, f.begin() + 13 + 12);
                                        f[10] &= 0x7F;
                                      })},
      {"no picture", BuildGif(no_frame)},
      {"code size above 8 bits", Edited(valid, [&](auto& f) { f[frame + 10] = 12; })},
      {"garbage picture data", Edited(valid,
                                      [&](auto& f) {
                                        // The block length before this range and the last two
                                        // bytes, the end-of-blocks zero and the trailer, stay
                                        // intact, so the damage is in the LZW codes alone.
                                        for (size_t i = frame + 12; i < f.size() - 2; ++i)
                                          f[i] = 0xFF;
                                      })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int bits : {24, 8}) EXPECT_FALSE(DecodePicture(c.file, PictureType::kGif, bits));
  }
}

TEST(GifBadInputTest, EveryTruncationInsideTheFirstFrameFails) {
  GifShape shape = OneFrame();
  // With two rows the pass order is 0, 1, the same as without interlacing, so this file differs
  // from the other in its flag alone.
  shape.frames[0].interlaced = true;
  // Nothing after the first frame is read, so only the trailer may go missing.
  EXPECT_TRUE(test::EveryCutFails(BuildGif(OneFrame()), PictureType::kGif, 1));
  EXPECT_TRUE(test::EveryCutFails(BuildGif(shape), PictureType::kGif, 1));
}

// Written GIFs read back: grey levels and few colours exactly, a photo within the palette's error.
TEST(GifWriteTest, WrittenPicturesReadBack) {
  struct Case {
    const char* name;
    PlainPicture picture;
    int tolerance;
  };
  // The first two cases fit a 256-entry palette: grey wraps in uint8_t (36 * 7 + 10 = 262 becomes
  // 6), and the second has three colours, 0 1 2, 100 101 102 and 200 201 202. A photo can hold
  // more colours than a palette, hence its tolerance.
  Case cases[] = {
      {"GreyLevels",
       test::MakePicture(37, 11, 8, [](int x, int y, int) { return uint8_t(x * 7 + y); }), 0},
      {"FewColours",
       test::MakePicture(33, 9, 24, [](int x, int, int c) { return uint8_t((x % 3) * 100 + c); }),
       0},
      {"Photo", test::MakePhotoLike(64, 48, 24), 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = EncodePicture(PictureType::kGif, c.picture.image(), 75);
    ASSERT_TRUE(bytes) << bytes.error();
    auto back = DecodePicture(*bytes, PictureType::kGif, c.picture.image().bits);
    ASSERT_TRUE(back) << back.error();
    const int difference = test::MaxDifference(back->picture.image(), c.picture.image());
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, c.tolerance);
  }
}

}  // namespace
}  // namespace lumo
