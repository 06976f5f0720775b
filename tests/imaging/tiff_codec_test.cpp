/*
 * Builds small TIFF files in memory with libtiff and feeds them to DecodePicture. BuildTiff turns
 * a TiffShape into bytes through callbacks on a MemoryFile; DecodeCases pairs such shapes with the
 * pixels expected at 24 and 8 bits. For the failure tests, helpers find a tag in the finished file
 * and overwrite its value, or overwrite the strip data, so that a good file is broken in one
 * chosen place. They rely on BuildTiff writing little-endian files with a single strip.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/picture_codec.h"
#include "platform/byte_order.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

// A growable in-memory file for libtiff's writer.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  // Shared by reading, writing and seeking. It may lie past the end, in which case a read gives
  // nothing and a write grows the file.
  uint64_t position = 0;
};

tmsize_t MemoryRead(thandle_t h, void* out, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  // Besides reporting the end of the file, this keeps the subtraction below from wrapping when the
  // position lies past the end.
  if (f->position >= f->bytes.size()) return 0;
  size_t n = std::min<size_t>(size_t(size), f->bytes.size() - f->position);
  std::memcpy(out, f->bytes.data() + f->position, n);
  f->position += n;
  return tmsize_t(n);
}

tmsize_t MemoryWrite(thandle_t h, void* data, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  // Grows only as far as this write needs. A write further back, as when libtiff fills in the
  // directory offset in the header, replaces bytes in place, and a gap left by a seek is filled
  // with zeros.
  if (f->bytes.size() < f->position + size_t(size)) f->bytes.resize(f->position + size_t(size));
  std::memcpy(f->bytes.data() + f->position, data, size_t(size));
  f->position += uint64_t(size);
  return size;
}

toff_t MemorySeek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  uint64_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->bytes.size() : 0;
  // The offset type is unsigned, so a backward step arrives as a huge number and the addition
  // wraps round to the right position.
  f->position = base + offset;
  return f->position;
}

// Nothing to release: BuildTiff owns the MemoryFile and still reads its bytes after the close.
int MemoryClose(thandle_t) {
  return 0;
}
toff_t MemorySize(thandle_t h) {
  return static_cast<MemoryFile*>(h)->bytes.size();
}
// Zero tells libtiff that no mapping is available, which leaves it to the read callback.
int MemoryMap(thandle_t, void**, toff_t*) {
  return 0;
}
void MemoryUnmap(thandle_t, void*, toff_t) {}

// The defaults describe an 8-bit grey picture, so a case names only what differs. There must be
// one entry in rows per picture row, each holding a full packed scanline, because libtiff is given
// only a pointer and reads as many bytes as the tags imply.
struct TiffShape {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t samples = 1;
  uint16_t bits = 8;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  std::vector<uint16_t> extra{};       // EXTRASAMPLES
  std::vector<uint16_t> colour_map{};  // red, then green, then blue entries
  uint16_t compression = COMPRESSION_NONE;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  uint16_t sample_format = SAMPLEFORMAT_UINT;
  std::vector<std::vector<uint8_t>> rows{};  // as stored, packed
};

// Written by libtiff itself, little-endian, one strip.
std::vector<uint8_t> BuildTiff(const TiffShape& s) {
  MemoryFile file;
  TIFF* tif = TIFFClientOpen("test", "wl", &file, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                             MemorySize, MemoryMap, MemoryUnmap);
  EXPECT_NE(tif, nullptr);
  if (tif == nullptr) return {};
  // The tags go in before the first scanline, and in this order: libtiff checks the extra samples
  // against the samples per pixel, and takes the colour map's length from the bits per sample.
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, s.orientation);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, s.sample_format);
  // The strip is as tall as the picture, so the strip offset and byte count are single values that
  // the tag helpers below can find and change.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.height);
  if (!s.extra.empty())
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(s.extra.size()), s.extra.data());
  if (!s.colour_map.empty()) {
    // The map is three equal parts, and libtiff reads 2 to the power of bits entries from each: a
    // 4-bit picture needs 16 per colour, 48 in all.
    const size_t n = s.colour_map.size() / 3;
    TIFFSetField(tif, TIFFTAG_COLORMAP, s.colour_map.data(), s.colour_map.data() + n,
                 s.colour_map.data() + 2 * n);
  }
  for (uint32_t y = 0; y < s.height; ++y) {
    // Written from a copy, since libtiff takes a non-const buffer and may change it while
    // encoding.
    std::vector<uint8_t> row = s.rows[y];
    EXPECT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
  }
  // Closing writes out the remaining strip data and the directory, so the bytes are a complete
  // file only after this call.
  TIFFClose(tif);
  return file.bytes;
}

struct DecodeCase {
  std::string name;
  TiffShape shape;
  // The depth that the decoder should report for the file, whichever depth the caller asked for.
  // It need not be the stored sample size: the 1-bit and 4-bit cases expect 8.
  int bits;
  bool palette;
  std::vector<uint32_t> expected;  // 0xRRGGBB, top row first
  std::vector<uint32_t> levels;    // for an 8-bit destination
  // GoogleTest finds this by argument type and prints the short name where it would otherwise dump
  // the members.
  friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<uint32_t> Greys(const std::vector<uint32_t>& levels) {
  std::vector<uint32_t> out;
  // Repeats the level in all three channels: 100 becomes 0x646464.
  for (uint32_t v : levels) out.push_back(v * 0x010101u);
  return out;
}

std::vector<uint32_t> GreyRule(const std::vector<uint32_t>& colours) {
  std::vector<uint32_t> out;
  // Blue is the low byte and goes first, then green, then red: 0x102030 is passed as 0x30, 0x20,
  // 0x10.
  for (uint32_t p : colours) out.push_back(GreyOf(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)));
  return out;
}

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  // The white-is-zero case stores 255 minus these levels, for example 155 for 100, and must decode
  // to the same result as the plain grey one.
  const std::vector<uint32_t> levels = {0, 100, 255, 7, 128, 200};
  cases.push_back({"Grey8",
                   {.width = 3, .height = 2, .rows = {{0, 100, 255}, {7, 128, 200}}},
                   8,
                   false,
                   Greys(levels),
                   levels});
  cases.push_back({"WhiteIsZero8",
                   {.width = 3,
                    .height = 2,
                    .photometric = PHOTOMETRIC_MINISWHITE,
                    .rows = {{255, 155, 0}, {248, 127, 55}}},
                   8,
                   false,
                   Greys(levels),
                   levels});
  {
    // Packed from the high bit down: 0xB0 is 10110000, whose first five bits give 255, 0, 255,
    // 255, 0. The three bits left in each byte are filler and must not show up as pixels.
    std::vector<uint32_t> bw = {255, 0, 255, 255, 0, 0, 0, 0, 0, 255};
    cases.push_back({"OneBitOddWidth",
                     {.width = 5, .height = 2, .bits = 1, .rows = {{0xB0}, {0x08}}},
                     8,
                     false,
                     Greys(bw),
                     bw});
  }
  {
    // Sixteen entries; the file stores 16-bit colour components.
    std::vector<uint16_t> map(48, 0);
    std::vector<uint32_t> colours = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x804020};
    for (size_t i = 0; i < colours.size(); ++i) {
      // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and the full range 0 to 255
      // spreads over 0 to 65535. Either half gives the original value back.
      map[i] = uint16_t((colours[i] >> 16 & 0xFF) * 257);
      map[16 + i] = uint16_t((colours[i] >> 8 & 0xFF) * 257);
      map[32 + i] = uint16_t((colours[i] & 0xFF) * 257);
    }
    // Two indexes per byte, high half first: 0x10, 0x50 are entries 1, 0, 5 and a filler; 0x43,
    // 0x20 are 4, 3, 2 and a filler.
    std::vector<uint32_t> expected = {colours[1], colours[0], colours[5],
                                      colours[4], colours[3], colours[2]};
    cases.push_back({"Palette4Bit",
                     {.width = 3,
                      .height = 2,
                      .bits = 4,
                      .photometric = PHOTOMETRIC_PALETTE,
                      .colour_map = map,
                      .rows = {{0x10, 0x50}, {0x43, 0x20}}},
                     8,
                     true,
                     expected,
                     GreyRule(expected)});
  }
  const std::vector<uint32_t> colours = {0x102030, 0xFFFFFF, 0x000001,
                                         0xAABBCC, 0x010000, 0x00FF00};
  const std::vector<std::vector<uint8_t>> rgb = {{0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF, 0, 0, 1},
                                                 {0xAA, 0xBB, 0xCC, 1, 0, 0, 0, 0xFF, 0}};
  cases.push_back(
      {"Rgb",
       {.width = 3, .height = 2, .samples = 3, .photometric = PHOTOMETRIC_RGB, .rows = rgb},
       24,
       false,
       colours,
       GreyRule(colours)});
  // Stored bottom row first, compressed: the reader turns it upright.
  cases.push_back({"RgbLzwBottomUp",
                   {.width = 3,
                    .height = 2,
                    .samples = 3,
                    .photometric = PHOTOMETRIC_RGB,
                    .compression = COMPRESSION_LZW,
                    .orientation = ORIENTATION_BOTLEFT,
                    .rows = {rgb[1], rgb[0]}},
                   24,
                   false,
                   colours,
                   GreyRule(colours)});
  {
    // The RGB samples widened to 16 bits, 9 per row. They stay in the machine's own byte order,
    // which is what libtiff expects from a scanline before it stores the file's order.
    std::vector<uint16_t> wide;
    for (const auto& row : rgb)
      for (uint8_t v : row) wide.push_back(uint16_t(v * 257));
    auto bytes = [&](size_t from) {
      // A row is 9 samples of 2 bytes, hence 18 bytes; the second row starts at sample 9.
      std::vector<uint8_t> row(18);
      std::memcpy(row.data(), wide.data() + from, 18);
      return row;
    };
    cases.push_back({"Rgb16Bit",
                     {.width = 3,
                      .height = 2,
                      .samples = 3,
                      .bits = 16,
                      .photometric = PHOTOMETRIC_RGB,
                      .rows = {bytes(0), bytes(9)}},
                     24,
                     false,
                     colours,
                     GreyRule(colours)});
  }
  {
    // Colours come as stored whatever kind of alpha the file declares.
    const std::vector<std::vector<uint8_t>> rgba = {
        {0x10, 0x20, 0x30, 0x00, 0xFF, 0xFF, 0xFF, 0x80},
        {0xAA, 0xBB, 0xCC, 0xFF, 0x01, 0x00, 0x00, 0x10}};
    // The first pixel keeps its colour although its alpha is 0, so nothing is multiplied in or
    // divided out. At 8 bits the cases with alpha expect the alpha values themselves, here 0x00,
    // 0x80, 0xFF, 0x10, and not a grey made from the colours.
    const std::vector<uint32_t> expected = {0x102030, 0xFFFFFF, 0xAABBCC, 0x010000};
    for (uint16_t kind : {EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_ASSOCALPHA}) {
      cases.push_back(
          {kind == EXTRASAMPLE_UNASSALPHA ? "RgbUnassociatedAlpha" : "RgbAssociatedAlpha",
           {.width = 2,
            .height = 2,
            .samples = 4,
            .photometric = PHOTOMETRIC_RGB,
            .extra = {kind},
            .rows = rgba},
           32,
           false,
           expected,
           {0x00, 0x80, 0xFF, 0x10}});
    }
  }
  cases.push_back({"GreyAlpha",
                   {.width = 2,
                    .height = 2,
                    .samples = 2,
                    .extra = {EXTRASAMPLE_UNASSALPHA},
                    .rows = {{10, 0, 20, 255}, {30, 128, 40, 7}}},
                   32,
                   false,
                   Greys({10, 20, 30, 40}),
                   {0, 255, 128, 7}});
  {
    // Ink takes light away: no ink is white, full cyan removes red for 0x00FFFF, full magenta
    // removes green for 0xFF00FF, and full black gives 0.
    const std::vector<uint32_t> cmyk = {0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x000000};
    cases.push_back({"Cmyk",
                     {.width = 2,
                      .height = 2,
                      .samples = 4,
                      .photometric = PHOTOMETRIC_SEPARATED,
                      .rows = {{0, 0, 0, 0, 255, 0, 0, 0}, {0, 255, 0, 0, 0, 0, 0, 255}}},
                     24,
                     false,
                     cmyk,
                     GreyRule(cmyk)});
  }
  return cases;
}

class TiffDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TiffDecodeTest, GivesThePixelsAndTheStoredDepth) {
  const DecodeCase& c = GetParam();
  std::vector<uint8_t> file = BuildTiff(c.shape);
  // Both depths are decoded from the same bytes, and the reported file details must not change
  // with the depth asked for.
  for (int bits : {24, 8}) {
    SCOPED_TRACE(bits);
    auto decoded = DecodePicture(file, PictureType::kTiff, bits);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->info.bits, c.bits);
    EXPECT_EQ(decoded->info.palette, c.palette);
    EXPECT_TRUE(test::PixelsAre(decoded->picture.image(), bits == 24 ? c.expected : c.levels));
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, TiffDecodeTest, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& param_info) { return param_info.param.name; });

// The value of a one-value tag in a little-endian file: where it sits.
size_t TagValueOffset(const std::vector<uint8_t>& file, uint16_t tag) {
  // In a classic TIFF, bytes 4 to 7 hold the directory's offset. The directory starts with a
  // 2-byte entry count, followed by 12-byte entries.
  const size_t directory = ReadLE32(file.data() + 4);
  const uint16_t count = ReadLE16(file.data() + directory);
  for (size_t e = 0; e < count; ++e) {
    size_t entry = directory + 2 + 12 * e;
    // An entry is tag (2 bytes), type (2), count (4) and value (4), so the value starts 8 bytes
    // in. That holds the value itself only if it fits in 4 bytes; otherwise it is an offset.
    if (ReadLE16(file.data() + entry) == tag) return entry + 8;
  }
  ADD_FAILURE() << "no tag " << tag;
  return 0;
}

// Rewrites a one-value tag as a LONG.
std::vector<uint8_t> WithTag(std::vector<uint8_t> file, uint16_t tag, uint32_t value) {
  // The file was passed by value, so the caller's copy stays good and calls can be nested to
  // change several tags.
  size_t at = TagValueOffset(file, tag);
  // The type sits 6 bytes before the value. It has to become LONG because a value such as 70000
  // does not fit a 16-bit SHORT.
  WriteLE16(file.data() + at - 6, TIFF_LONG);
  WriteLE32(file.data() + at, value);
  return file;
}

uint32_t TagValue(const std::vector<uint8_t>& file, uint16_t tag) {
  size_t at = TagValueOffset(file, tag);
  // The same tag may be stored as either type, and a SHORT fills only the first two bytes of the
  // slot.
  return ReadLE16(file.data() + at - 6) == TIFF_SHORT ? ReadLE16(file.data() + at)
                                                      : ReadLE32(file.data() + at);
}

// Overwrites the compressed data and leaves the directory alone, so the file still opens and
// describes its picture as before.
std::vector<uint8_t> WithStripBytes(std::vector<uint8_t> file, uint8_t value) {
  uint32_t offset = TagValue(file, TIFFTAG_STRIPOFFSETS);
  uint32_t count = TagValue(file, TIFFTAG_STRIPBYTECOUNTS);
  std::fill(file.begin() + offset, file.begin() + offset + count, value);
  return file;
}

TiffShape Grey(uint32_t width, uint32_t height, uint16_t compression = COMPRESSION_NONE) {
  TiffShape shape{.width = width, .height = height, .compression = compression};
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row(width);
    // The values change along both axes and wrap modulo 256.
    for (uint32_t x = 0; x < width; ++x) row[x] = uint8_t(x * 7 + y * 3);
    shape.rows.push_back(row);
  }
  return shape;
}

TEST(TiffBadInputTest, EveryBrokenFileFailsCleanly) {
  const std::vector<uint8_t> valid = BuildTiff(Grey(4, 3));
  // The untouched file must decode first; otherwise the edited copies below could fail for some
  // unrelated reason.
  ASSERT_TRUE(DecodePicture(valid, PictureType::kTiff, 24));
  TiffShape floats = Grey(2, 2);
  floats.bits = 32;
  floats.sample_format = SAMPLEFORMAT_IEEEFP;
  // Two samples of 4 bytes each need 8 bytes per row; the added bytes are zero.
  for (auto& row : floats.rows) row.resize(8);

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // The hand-written entries are little-endian headers: one names a directory at 65535 in a file
  // of 8 bytes, another has 44 where a TIFF has 42. The rest are good files with one or two tags
  // or the strip changed.
  const Case cases[] = {
      {"empty", {}},
      {"byte order mark only", {'I', 'I', 42, 0}},
      {"not a TIFF", {'I', 'I', 44, 0, 8, 0, 0, 0, 0, 0, 0, 0}},
      {"directory past the end", {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}},
      {"cut inside the directory", {valid.begin(), valid.end() - 20}},
      {"70000 x 10", WithTag(WithTag(valid, TIFFTAG_IMAGEWIDTH, 70000), TIFFTAG_IMAGELENGTH, 10)},
      {"30000 x 30000, above 1 GiB",
       WithTag(WithTag(valid, TIFFTAG_IMAGEWIDTH, 30000), TIFFTAG_IMAGELENGTH, 30000)},
      {"zero width", WithTag(valid, TIFFTAG_IMAGEWIDTH, 0)},
      {"strip past the end", WithTag(valid, TIFFTAG_STRIPOFFSETS, 0x7FFFFFF0)},
      {"strip running past the end",
       WithTag(valid, TIFFTAG_STRIPOFFSETS, uint32_t(valid.size() - 4))},
      {"unknown compression", WithTag(valid, TIFFTAG_COMPRESSION, 12345)},
      {"unknown photometric", WithTag(valid, TIFFTAG_PHOTOMETRIC, 999)},
      {"floating-point samples", BuildTiff(floats)},
      {"corrupt LZW strip", WithStripBytes(BuildTiff(Grey(16, 16, COMPRESSION_LZW)), 0xFF)},
      {"corrupt deflate strip",
       WithStripBytes(BuildTiff(Grey(16, 16, COMPRESSION_ADOBE_DEFLATE)), 0x5A)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tried at both depths, so that neither conversion path accepts what the other refuses.
    for (int bits : {24, 8}) EXPECT_FALSE(DecodePicture(c.file, PictureType::kTiff, bits));
  }
}

TEST(TiffBadInputTest, EveryTruncationFails) {
  // A cut in plain data leaves rows short, while a cut in LZW data stops the decoder in the middle
  // of its codes, so both kinds are tried.
  for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
    SCOPED_TRACE(compression);
    // The directory ends with the link to the next one, which the first picture does not need.
    EXPECT_TRUE(test::EveryCutFails(BuildTiff(Grey(5, 3, compression)), PictureType::kTiff, 4));
  }
}

}  // namespace
}  // namespace lumo
