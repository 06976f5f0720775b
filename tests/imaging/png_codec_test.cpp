/*
 * Builds PNG files byte by byte and checks what the codec decodes, refuses and encodes. A
 * PngFixture computes each sample from its position; WritePng turns it into a file through
 * RawRows, Deflate and AddChunk, while Expected derives the pixels straight from the fixture, so
 * the decoder is compared with a separate calculation. PngParts swaps single pieces to make broken
 * files, and the round trips feed the encoder's output back to the decoder. The out-of-memory test
 * drives a shared allocation counter that has to be cleared after each run.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "imaging/picture_codec.h"
#include "platform/failure_injection.h"
#include "tests/imaging/bad_input_cases.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::Cut;

// The values are PNG's own colour type codes, so Header can write them unchanged.
enum ColorType : uint8_t { kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6 };

// Grey and indexed both take the default, since a palette pixel is stored as a single index.
int ChannelsOf(ColorType type) {
  switch (type) {
    case kRgb:
      return 3;
    case kGreyAlpha:
      return 2;
    case kRgba:
      return 4;
    default:
      return 1;
  }
}

// A PNG picture described by its samples, written by hand so that every colour type, depth and
// interlacing can be made, and broken on purpose.
struct PngFixture {
  int width = 13;
  int height = 5;
  ColorType type = kRgb;
  int depth = 8;
  bool interlaced = false;
  // Read only for kIndexed. It may be smaller than the range of indices the depth allows, which
  // leaves some samples without an entry.
  int palette_count = 0;
  // Adds a tRNS chunk. Expected does not look at this flag, so colours and levels must come out
  // the same with or without it.
  bool transparency = false;

  int MaxSample() const { return (1 << depth) - 1; }
  // Varies in every row, column and channel and reaches the top of the range.
  int Sample(int x, int y, int c) const {
    // Indices step through the palette along a row: at depth 2, pixel (3, 2) gets (3 + 6) % 4 = 1.
    if (type == kIndexed) return (x + 3 * y) % (1 << depth);
    int v = x * 7919 + y * 104729 + c * 7777 + x * y * 31;
    // At depth 8, pixel (1, 0) of channel 0 gets 7919 % 256 = 239.
    return v % (MaxSample() + 1);
  }
  // The casts wrap modulo 256: entry 9 has a green of 255 - 279 = -24, stored as 232, and comes
  // out as {221, 232, 116}.
  std::array<uint8_t, 3> Entry(int i) const {  // red, green, blue
    return {uint8_t(i * 53), uint8_t(255 - i * 31), uint8_t(i * 97 + 11)};
  }
};

// PNG stores integers with the high byte first, so 300 becomes 0, 0, 1, 44.
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void AddChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  PutBe32(png, uint32_t(data.size()));
  // The checksum covers the type and the data but not the length, so the start is taken after the
  // length has been written.
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBe32(png, uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// Filter-free scanlines, pass by pass when interlaced.
std::vector<uint8_t> RawRows(const PngFixture& f) {
  static const int kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kY0[7] = {0, 0, 4, 0, 2, 0, 1};
  static const int kDx[7] = {8, 8, 4, 4, 2, 2, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
  std::vector<uint8_t> raw;
  int channels = ChannelsOf(f.type);
  for (int pass = 0; pass < (f.interlaced ? 7 : 1); ++pass) {
    int x0 = f.interlaced ? kX0[pass] : 0, y0 = f.interlaced ? kY0[pass] : 0;
    int dx = f.interlaced ? kDx[pass] : 1, dy = f.interlaced ? kDy[pass] : 1;
    // A pass without pixels adds nothing, not even a filter byte. A 3 x 2 picture keeps only
    // passes 0, 3, 5 and 6, with one row each of 1, 1, 1 and 3 pixels.
    if (x0 >= f.width || y0 >= f.height) continue;
    for (int y = y0; y < f.height; y += dy) {
      // Each row of each pass starts with its filter type, and 0 means the bytes are stored as
      // they are.
      raw.push_back(0);
      uint32_t bits = 0;
      int pending = 0;
      for (int x = x0; x < f.width; x += dx) {
        for (int c = 0; c < channels; ++c) {
          int v = f.Sample(x, y, c);
          if (f.depth == 16) {
            raw.push_back(uint8_t(v >> 8));
            raw.push_back(uint8_t(v));
          } else if (f.depth == 8) {
            raw.push_back(uint8_t(v));
          } else {
            // The leftmost pixel ends up in the highest bits. Depths 1, 2 and 4 divide 8, so
            // pending reaches 8 exactly and no sample straddles two bytes.
            bits = (bits << f.depth) | uint32_t(v);
            pending += f.depth;
            if (pending == 8) {
              raw.push_back(uint8_t(bits));
              bits = 0;
              pending = 0;
            }
          }
        }
      }
      // The next row must begin on a byte boundary, so a partial byte is filled up with zero bits:
      // 13 one-bit pixels leave 5 bits, which move up by 3.
      if (pending > 0) raw.push_back(uint8_t(bits << (8 - pending)));
    }
  }
  return raw;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  // This is the worst case for the buffer; compress2 replaces size with the length it wrote, and
  // the vector is cut to that.
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6), Z_OK);
  out.resize(size);
  return out;
}

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Takes its fields one by one instead of a fixture, so a test can claim a size that the image data
// does not have.
std::vector<uint8_t> Header(uint32_t width, uint32_t height, int depth, ColorType type,
                            bool interlaced) {
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, width);
  PutBe32(ihdr, height);
  // After depth and colour type come the compression and filter methods, both 0, and the interlace
  // flag, which makes 13 bytes in all.
  ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(type), 0, 0, uint8_t(interlaced ? 1 : 0)});
  return ihdr;
}

// Replacements for what WritePng would otherwise derive from the fixture. AddChunk still gives a
// replaced piece a matching length and checksum, so the content itself is what the decoder has to
// reject.
struct PngParts {
  std::vector<uint8_t> ihdr;
  bool with_palette = true;
  std::optional<std::vector<uint8_t>> image_data;  // compressed; the fixture's rows if absent
};

// The order of the chunks is part of the format: the palette comes before the transparency, and
// both come before the image data.
std::vector<uint8_t> WritePng(const PngFixture& f, const PngParts& parts = {}) {
  std::vector<uint8_t> png(kSignature, kSignature + 8);
  AddChunk(
      png, "IHDR",
      parts.ihdr.empty() ? Header(f.width, f.height, f.depth, f.type, f.interlaced) : parts.ihdr);
  if (f.type == kIndexed && parts.with_palette) {
    std::vector<uint8_t> plte;
    for (int i = 0; i < f.palette_count; ++i) {
      auto e = f.Entry(i);
      plte.insert(plte.end(), e.begin(), e.end());
    }
    AddChunk(png, "PLTE", plte);
  }
  if (f.transparency) {
    // A palette gets alpha values for its first two entries. Grey and RGB name one transparent
    // colour in 16-bit samples: grey 1, or red 1, green 2, blue 3.
    std::vector<uint8_t> trns = f.type == kIndexed ? std::vector<uint8_t>{0, 128}
                                : f.type == kGrey  ? std::vector<uint8_t>{0, 1}
                                                   : std::vector<uint8_t>{0, 1, 0, 2, 0, 3};
    AddChunk(png, "tRNS", trns);
  }
  std::vector<uint8_t> data = parts.image_data ? *parts.image_data : Deflate(RawRows(f));
  // Several small IDAT chunks, as streaming writers make them.
  for (size_t at = 0; at < data.size(); at += 64)
    AddChunk(png, "IDAT",
             std::vector<uint8_t>(data.begin() + long(at),
                                  data.begin() + long(std::min(data.size(), at + 64))));
  AddChunk(png, "IEND", {});
  return png;
}

// Reduces a sample to 8 bits. 16-bit samples keep their high byte, and shallow grey is stretched
// to the full range, so 2 at depth 2 becomes 2 * 255 / 3 = 170. Palette indices stay as they are,
// because scaling would select another entry.
uint8_t To8(const PngFixture& f, int v) {
  if (f.depth == 16) return uint8_t(v >> 8);
  if (f.depth < 8 && f.type != kIndexed) return uint8_t(v * 255 / f.MaxSample());
  return uint8_t(v);
}

// What a 24-bit (blue, green, red) and an 8-bit destination must receive for pixel (x, y).
void Expected(const PngFixture& f, int x, int y, uint8_t bgr[3], uint8_t* level) {
  auto s = [&](int c) { return To8(f, f.Sample(x, y, c)); };
  // The 8-bit destination receives the alpha channel where the type stores one, and the grey level
  // of the pixel otherwise.
  switch (f.type) {
    case kIndexed: {
      int i = f.Sample(x, y, 0);
      std::array<uint8_t, 3> e = i < f.palette_count ? f.Entry(i) : std::array<uint8_t, 3>{};
      bgr[0] = e[2], bgr[1] = e[1], bgr[2] = e[0];
      *level = GreyOf(bgr[0], bgr[1], bgr[2]);
      return;
    }
    case kGrey:
    case kGreyAlpha:
      bgr[0] = bgr[1] = bgr[2] = s(0);
      *level = f.type == kGrey ? s(0) : s(1);
      return;
    default:
      bgr[0] = s(2), bgr[1] = s(1), bgr[2] = s(0);
      *level = f.type == kRgb ? GreyOf(bgr[0], bgr[1], bgr[2]) : s(3);
  }
}

Result<DecodedPicture> Decode(const std::vector<uint8_t>& bytes, int bits) {
  return DecodePicture(bytes, PictureType::kPng, bits);
}

struct StoredCase {
  const char* name;
  ColorType type;
  int depth;
  bool interlaced;
  int width;
  int height;
  int palette_count;
  bool transparency;
  // The depth the decoder must report: 32 where an alpha channel is stored, even with grey, 24 for
  // RGB and 8 for grey and palettes. 16-bit samples do not raise it.
  int bits;
};

class PngStoredFormTest : public testing::TestWithParam<StoredCase> {};

TEST_P(PngStoredFormTest, ReportsTheStoredDepthAndDeliversBothDestinations) {
  const StoredCase& c = GetParam();
  PngFixture f;
  f.type = c.type;
  f.depth = c.depth;
  f.interlaced = c.interlaced;
  f.width = c.width;
  f.height = c.height;
  f.palette_count = c.palette_count;
  f.transparency = c.transparency;
  std::vector<uint8_t> bytes = WritePng(f);
  auto colour = Decode(bytes, 24);
  auto grey = Decode(bytes, 8);
  ASSERT_TRUE(colour.ok()) << colour.error();
  ASSERT_TRUE(grey.ok()) << grey.error();
  EXPECT_EQ(colour->info.bits, c.bits);
  EXPECT_EQ(colour->info.palette, c.type == kIndexed);
  EXPECT_EQ(colour->info.width, c.width);
  EXPECT_EQ(colour->info.height, c.height);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      uint8_t bgr[3], level;
      Expected(f, x, y, bgr, &level);
      const uint8_t* got = colour->picture.Row(y) + x * 3;
      ASSERT_TRUE(got[0] == bgr[0] && got[1] == bgr[1] && got[2] == bgr[2])
          << "colour at " << x << ", " << y << ": " << int(got[0]) << " " << int(got[1]) << " "
          << int(got[2]) << " instead of " << int(bgr[0]) << " " << int(bgr[1]) << " "
          << int(bgr[2]);
      ASSERT_EQ(grey->picture.Row(y)[x], level) << "level at " << x << ", " << y;
    }
  }
}

// A width of 13 leaves the last byte of a row partly filled at depths 1, 2 and 4. The 11 x 9
// pictures have pixels in all seven passes, while the 1 x 1 picture has only the first. Palette8
// reaches index 89 + 12 = 101, well inside its 256 entries.
INSTANTIATE_TEST_SUITE_P(
    Forms, PngStoredFormTest,
    testing::Values(StoredCase{"Grey1", kGrey, 1, false, 13, 5, 0, false, 8},
                    StoredCase{"Grey2", kGrey, 2, false, 13, 5, 0, false, 8},
                    StoredCase{"Grey4", kGrey, 4, false, 13, 5, 0, false, 8},
                    StoredCase{"Grey8", kGrey, 8, false, 13, 5, 0, false, 8},
                    StoredCase{"Grey16", kGrey, 16, false, 13, 5, 0, false, 8},
                    StoredCase{"Grey8Transparent", kGrey, 8, false, 13, 5, 0, true, 8},
                    StoredCase{"GreyAlpha8", kGreyAlpha, 8, false, 13, 5, 0, false, 32},
                    StoredCase{"GreyAlpha16", kGreyAlpha, 16, false, 13, 5, 0, false, 32},
                    StoredCase{"Rgb8", kRgb, 8, false, 13, 5, 0, false, 24},
                    StoredCase{"Rgb16", kRgb, 16, false, 13, 5, 0, false, 24},
                    StoredCase{"Rgb8Transparent", kRgb, 8, false, 13, 5, 0, true, 24},
                    StoredCase{"Rgba8", kRgba, 8, false, 13, 5, 0, false, 32},
                    StoredCase{"Rgba16", kRgba, 16, false, 13, 5, 0, false, 32},
                    StoredCase{"Palette1", kIndexed, 1, false, 13, 5, 2, false, 8},
                    StoredCase{"Palette2", kIndexed, 2, false, 13, 5, 4, false, 8},
                    StoredCase{"Palette4", kIndexed, 4, false, 13, 5, 16, true, 8},
                    StoredCase{"Palette8", kIndexed, 8, false, 90, 5, 256, false, 8},
                    // Indices past the palette's end read black.
                    StoredCase{"Palette8Short", kIndexed, 8, false, 40, 5, 5, false, 8},
                    StoredCase{"InterlacedGrey1", kGrey, 1, true, 11, 9, 0, false, 8},
                    StoredCase{"InterlacedGrey8", kGrey, 8, true, 11, 9, 0, false, 8},
                    StoredCase{"InterlacedRgb8", kRgb, 8, true, 11, 9, 0, false, 24},
                    StoredCase{"InterlacedRgba8", kRgba, 8, true, 11, 9, 0, false, 32},
                    StoredCase{"InterlacedPalette2", kIndexed, 2, true, 11, 9, 4, false, 8},
                    StoredCase{"InterlacedGreyAlpha16Tiny", kGreyAlpha, 16, true, 3, 2, 0, false,
                               32},
                    StoredCase{"InterlacedRgb8OnePixel", kRgb, 8, true, 1, 1, 0, false, 24}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct RoundTripCase {
  int bits;
  int width;
  int height;
};

class PngRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(PngRoundTripTest, IsLosslessAndStoresGreyAsGrey) {
  const RoundTripCase& c = GetParam();
  PlainPicture source = test::MakePicture(c.width, c.height, c.bits, [](int x, int y, int ch) {
    return uint8_t(x * 29 + y * 71 + ch * 101 + x * y);
  });
  auto bytes = EncodePicture(PictureType::kPng, source.image(), 75);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  // Guards the fixed offsets read next: 8 bytes of signature, 8 of chunk length and type and 8 of
  // width and height put the depth at 24 and the colour type at 25.
  ASSERT_GT(bytes->size(), 26u);
  EXPECT_EQ((*bytes)[25], c.bits == 24 ? kRgb : kGrey);  // IHDR colour type
  EXPECT_EQ((*bytes)[24], 8);                            // and depth
  auto decoded = Decode(*bytes, c.bits);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(decoded->info.bits, c.bits);
  EXPECT_TRUE(test::SamePixels(source.image(), decoded->picture.image()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTripTest,
                         testing::Values(RoundTripCase{24, 1, 1}, RoundTripCase{24, 5, 3},
                                         RoundTripCase{24, 33, 17}, RoundTripCase{8, 1, 7},
                                         RoundTripCase{8, 5, 3}, RoundTripCase{8, 33, 17}));

// Each ReadInto has to deliver the whole picture again, here at another destination depth. Pixel
// (12, 4) is the last of the 13 x 5 picture, so both reads must get to the end; its blue byte lies
// at 12 * 3 = 36, and the mask must hold its alpha.
TEST(PngDecodeTest, DecoderCanBeReadTwice) {
  PngFixture f;
  f.type = kRgba;
  std::vector<uint8_t> bytes = WritePng(f);
  auto decoder = OpenPictureDecoder(bytes, PictureType::kPng);
  ASSERT_TRUE(decoder.ok()) << decoder.error();
  PlainPicture colour = PlainPicture::Create(f.width, f.height, 24);
  PlainPicture mask = PlainPicture::Create(f.width, f.height, 8);
  ASSERT_TRUE((*decoder)->ReadInto(colour.image()).ok());
  ASSERT_TRUE((*decoder)->ReadInto(mask.image()).ok());
  uint8_t bgr[3], level;
  Expected(f, 12, 4, bgr, &level);
  EXPECT_EQ(colour.Row(4)[36], bgr[0]);
  EXPECT_EQ(mask.Row(4)[12], level);
}

// The flag is true where the input already fails ahead of its image data, through the header, the
// palette, the size or a missing rest, and false where only the image data is damaged or cut.
std::vector<test::BadInput> BadPngs() {
  PngFixture f;
  f.width = 20;
  f.height = 10;
  std::vector<uint8_t> good = WritePng(f);
  size_t image_end = good.size() - 12;  // IEND is the last 12 bytes
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(11);
  std::vector<uint8_t> noise(400);
  for (uint8_t& b : noise) b = uint8_t(random());
  std::vector<uint8_t> after_signature(kSignature, kSignature + 8);
  after_signature.insert(after_signature.end(), noise.begin(), noise.end());
  std::vector<uint8_t> bad_crc = good;
  // The header's data ends at 8 + 8 + 13 = 29, so this flips one bit of its checksum and leaves
  // the fields intact.
  bad_crc[29] ^= 0x40;
  std::vector<uint8_t> raw = RawRows(f);
  PngFixture indexed = f;
  indexed.type = kIndexed;
  indexed.palette_count = 4;
  indexed.depth = 2;
  PngParts no_palette;
  no_palette.with_palette = false;
  PngParts half_rows;
  // The raw data is 10 rows of 1 + 60 bytes, so half of it is five complete rows in a valid zlib
  // stream that ends too early.
  half_rows.image_data = Deflate(Cut(raw, raw.size() / 2));
  PngParts not_zlib;
  not_zlib.image_data = noise;
  // The header makes the claim with a correct checksum, while the image data stays that of the 20
  // x 10 fixture.
  auto sized = [&](uint32_t width, uint32_t height, ColorType type) {
    PngParts parts;
    parts.ihdr = Header(width, height, 8, type, false);
    return WritePng(f, parts);
  };
  // In the good file the signature ends at 8 and the header chunk at 33; the first image chunk's
  // data starts at 41, so a cut at 60 falls inside it.
  return {
      {"empty", {}, true},
      {"signature only", Cut(good, 8), true},
      {"cut in the header", Cut(good, 20), true},
      {"cut after the header", Cut(good, 33), true},
      {"cut in the first image chunk", Cut(good, 60), false},
      {"cut half way", Cut(good, good.size() / 2), false},
      {"cut in the last checksum", Cut(good, image_end - 2), false},
      {"header checksum wrong", bad_crc, true},
      {"garbage", noise, true},
      {"garbage after the signature", after_signature, true},
      {"palette missing", WritePng(indexed, no_palette), true},
      {"image data too short", WritePng(f, half_rows), false},
      {"image data not deflated", WritePng(f, not_zlib), false},
      {"zero width", sized(0, 10, kRgb), true},
      {"70000 x 10", sized(70000, 10, kRgb), true},
      {"40000 x 40000", sized(40000, 40000, kRgb), true},
      // 1.2 GB with alpha counted, 0.9 GB without: the limit counts four bytes a pixel here.
      {"RGBA above 1 GiB", sized(30000, 10000, kRgba), true},
  };
}

TEST(PngBadInputTest, FailsCleanly) {
  test::ExpectCleanFailures(PictureType::kPng, BadPngs());
}

// The header describes a 3 x 3 grey picture, but no pixels are attached, so encoding has to report
// an error.
TEST(PngEncodeTest, RefusesPicturesWithoutPixels) {
  RasterImage none;
  none.width = 3;
  none.height = 3;
  none.bits = 8;
  EXPECT_FALSE(EncodePicture(PictureType::kPng, none, 75).ok());
}

// libpng's own allocations (its structures, row buffers, zlib's state) can each fail: decoding
// and encoding then say they ran out of memory, and leave nothing allocated behind.
TEST(PngOutOfMemoryTest, ARefusedLibraryAllocationIsOutOfMemoryAndLeaksNothing) {
  PlainPicture source = test::MakePicture(
      33, 17, 24, [](int x, int y, int c) { return uint8_t(x * 29 + y * 71 + c * 101); });
  auto plain = EncodePicture(PictureType::kPng, source.image(), 75);
  ASSERT_TRUE(plain.ok()) << plain.error();
  PngFixture f;
  f.type = kIndexed;
  f.depth = 4;
  f.palette_count = 16;
  f.interlaced = true;
  const std::vector<uint8_t> interlaced = WritePng(f);
  struct Operation {
    const char* name;
    // The lambdas capture by reference, so the encoded bytes and the source picture must outlive
    // this table.
    std::function<Status()> run;
    const char* message;
  } operations[] = {
      {"decode", [&] { return Decode(*plain, 24).status(); },
       "out of memory for decoding the PNG file"},
      {"decode interlaced palette", [&] { return Decode(interlaced, 8).status(); },
       "out of memory for decoding the PNG file"},
      {"encode", [&] { return EncodePicture(PictureType::kPng, source.image(), 75).status(); },
       "out of memory for encoding the PNG file"},
  };
  LibraryAllocations& library = PngLibraryAllocations();
  for (const Operation& o : operations) {
    // Each operation first has to succeed with nothing refused; otherwise a later failure would
    // say nothing about the refused allocation.
    ASSERT_TRUE(o.run().ok()) << o.name;
    // Every allocation from the allowed one on is refused, until the operation needs no more.
    for (int allowed = 0;; ++allowed) {
      SCOPED_TRACE(std::string(o.name) + ", allowed " + std::to_string(allowed));
      // Ends the loop for an operation that would go on failing however much it is allowed.
      ASSERT_LT(allowed, 200) << "libpng kept asking";
      library.failures.Set(allowed, 1 << 20);
      const Status status = o.run();
      // Cleared before the checks, so that no refusal carries over into the next operation's
      // unrestricted run.
      library.failures.Clear();
      EXPECT_EQ(library.live.load(), 0) << "blocks libpng kept";
      if (status.ok()) {
        // Success with no allocation allowed would mean the counter was not consulted, and the
        // loop would have tested nothing.
        EXPECT_GT(allowed, 0) << "the allocator was not libpng's";
        break;
      }
      EXPECT_EQ(status.code(), StatusCode::kOutOfMemory) << status.message();
      EXPECT_EQ(status.message(), o.message);
    }
  }
}

}  // namespace
}  // namespace lumo
