/*
 * Runs the JPEG codec through EncodePicture, DecodePicture and OpenPictureDecoder and compares
 * pixels. Round trips start from generated pictures; layouts such as four components or many scans
 * are written with libjpeg by WriteFixture; damaged files are made by cutting or patching bytes,
 * often at markers that FindMarker locates. Decoder tests read whole pictures, reported bands and
 * a reused band buffer, and expect the same pixels each way. The last test decodes in a child
 * process, because its address-space limit must not reach the other tests.
 */
#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "imaging/picture_codec.h"
#include "tests/imaging/bad_input_cases.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::Cut;
using test::MakePicture;
using test::MaxDifference;

// Quality 95 on smooth content stays within a few levels; a flipped or shifted picture is off by
// a hundred or more.
constexpr int kTolerance = 8;

// Smooth, brighter row by row, and a little different per channel: a flipped picture or swapped
// channels show, while chroma subsampling of thin pictures stays within the tolerance.
PlainPicture Gradient(int width, int height, int bits) {
  // A one-row picture would otherwise divide by zero. The largest value is 30 + 160 + 40 + 24 =
  // 254, so no sample wraps in uint8_t.
  int h = std::max(1, height - 1);
  return MakePicture(width, height, bits, [=](int x, int y, int c) {
    return uint8_t(30 + 160 * y / h + std::min(40, 2 * x) + 12 * c);
  });
}

std::vector<uint8_t> Encode(const RasterImage& picture, int quality = 95) {
  auto bytes = EncodePicture(PictureType::kJpeg, picture, quality);
  EXPECT_TRUE(bytes.ok()) << bytes.error();
  return bytes.ok() ? *bytes : std::vector<uint8_t>();
}

Result<DecodedPicture> Decode(const std::vector<uint8_t>& bytes, int bits) {
  return DecodePicture(bytes, PictureType::kJpeg, bits);
}

// Offset of the first marker `code` (the byte after 0xFF), or 0.
size_t FindMarker(const std::vector<uint8_t>& bytes, uint8_t code) {
  // Starts behind the two-byte start marker, so no match can be at offset 0 and 0 is free to mean
  // not found.
  for (size_t i = 2; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == code) return i;
  return 0;
}

int ComponentCount(const std::vector<uint8_t>& jpeg) {
  // In the baseline frame header the component count follows the marker (2 bytes), the length (2),
  // the precision (1), the height (2) and the width (2), so it is at offset 9. Without a 0xC0
  // marker, as in a progressive file, the result is -1.
  size_t sof = FindMarker(jpeg, 0xC0);
  return sof == 0 ? -1 : jpeg[sof + 9];
}

// Pictures in layouts our encoder never writes, through libjpeg directly (its default error
// handler ends the test program, which is loud enough for a fixture).
struct JpegFixture {
  int width = 16;
  int height = 16;
  int components = 3;
  J_COLOR_SPACE input = JCS_RGB;
  J_COLOR_SPACE stored = JCS_YCbCr;
  bool adobe_marker = true;
  std::vector<jpeg_scan_info> scans;
  std::vector<uint8_t> pixels;  // packed rows of `components` samples
};

std::vector<uint8_t> WriteFixture(JpegFixture& f) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  // With a null buffer jpeg_mem_dest allocates its own and may move it as it grows; `out` and
  // `size` are final only after jpeg_finish_compress, and the memory is then ours to release with
  // free.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(f.width);
  cinfo.image_height = JDIMENSION(f.height);
  cinfo.input_components = f.components;
  cinfo.in_color_space = f.input;
  // The order matters: the defaults are derived from the component count and input colour space
  // set above, and jpeg_set_colorspace decides the Adobe marker itself, so the fixture's own
  // choice has to come last.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_set_colorspace(&cinfo, f.stored);
  cinfo.write_Adobe_marker = f.adobe_marker ? TRUE : FALSE;
  if (!f.scans.empty()) {
    cinfo.scan_info = f.scans.data();
    cinfo.num_scans = int(f.scans.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = f.pixels.data() + size_t(cinfo.next_scanline) * f.width * f.components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

struct RoundTripCase {
  int bits;
  int width;
  int height;
};

class JpegRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(JpegRoundTripTest, DecodesAtTheStoredDepthInRowOrder) {
  const RoundTripCase& c = GetParam();
  PlainPicture source = Gradient(c.width, c.height, c.bits);
  std::vector<uint8_t> bytes = Encode(source.image());
  EXPECT_EQ(ComponentCount(bytes), c.bits == 24 ? 3 : 1);
  auto decoded = Decode(bytes, c.bits);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(decoded->info.width, c.width);
  EXPECT_EQ(decoded->info.height, c.height);
  EXPECT_EQ(decoded->info.bits, c.bits);
  EXPECT_FALSE(decoded->info.palette);
  int difference = MaxDifference(source.image(), decoded->picture.image());
  // MaxDifference is also checked from below, since a negative result would pass the upper bound.
  EXPECT_GE(difference, 0);
  EXPECT_LE(difference, kTolerance);
}

// Widths such as 33 and 7 leave partly filled 8 x 8 blocks, and the one-pixel sizes leave little
// else; the encoder's padding must not reach the decoded rows.
INSTANTIATE_TEST_SUITE_P(Sizes, JpegRoundTripTest,
                         testing::Values(RoundTripCase{24, 64, 48}, RoundTripCase{24, 33, 17},
                                         RoundTripCase{24, 1, 9}, RoundTripCase{24, 3, 1},
                                         RoundTripCase{8, 33, 17}, RoundTripCase{8, 65, 40},
                                         RoundTripCase{8, 1, 1}, RoundTripCase{8, 7, 3}));

TEST(JpegDecodeTest, ColourIntoGreyUsesOurGreyRule) {
  std::vector<uint8_t> bytes = Encode(test::MakePhotoLike(37, 29, 24).image());
  auto colour = Decode(bytes, 24);
  auto grey = Decode(bytes, 8);
  ASSERT_TRUE(colour.ok() && grey.ok());
  // The depth in `info` is that of the file, so it stays 24 although the pixels were asked for in
  // 8. The loop compares with decoded colour rather than the source, so JPEG loss plays no part
  // and equality can be exact.
  EXPECT_EQ(grey->info.bits, 24);
  for (int y = 0; y < 29; ++y) {
    const uint8_t* c = colour->picture.Row(y);
    const uint8_t* g = grey->picture.Row(y);
    for (int x = 0; x < 37; ++x, c += 3)
      ASSERT_EQ(g[x], GreyOf(c[0], c[1], c[2])) << x << ", " << y;
  }
}

TEST(JpegDecodeTest, GreyIntoColourRepeatsTheLevel) {
  std::vector<uint8_t> bytes = Encode(Gradient(21, 11, 8).image());
  auto grey = Decode(bytes, 8);
  auto colour = Decode(bytes, 24);
  ASSERT_TRUE(colour.ok() && grey.ok());
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 21; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(colour->picture.Row(y)[x * 3 + c], grey->picture.Row(y)[x]);
}

// The refused read sits between two good ones to show that it leaves the decoder usable, and that
// a second read restarts from the first row, here at another depth.
TEST(JpegDecodeTest, DecoderCanBeReadTwiceAndRefusesAWrongDestination) {
  PlainPicture source = Gradient(19, 13, 24);
  std::vector<uint8_t> bytes = Encode(source.image());
  auto decoder = OpenPictureDecoder(bytes, PictureType::kJpeg);
  ASSERT_TRUE(decoder.ok()) << decoder.error();
  PlainPicture first = PlainPicture::Create(19, 13, 24);
  PlainPicture second = PlainPicture::Create(19, 13, 8);
  PlainPicture wrong = PlainPicture::Create(18, 13, 24);
  ASSERT_TRUE((*decoder)->ReadInto(first.image()).ok());
  EXPECT_FALSE((*decoder)->ReadInto(wrong.image()).ok());
  ASSERT_TRUE((*decoder)->ReadInto(second.image()).ok());
  EXPECT_LE(MaxDifference(source.image(), first.image()), kTolerance);
  EXPECT_EQ(second.Row(6)[9], GreyOf(first.Row(6)[27], first.Row(6)[28], first.Row(6)[29]));
}

TEST(JpegDecodeTest, BandsAreReportedInOrderAndAreFinalWhenReported) {
  // Straight rows, the grey rule's scanline and a grey file, with heights that end in a part band.
  struct Case {
    int stored_bits, destination_bits, height;
  } cases[] = {{24, 24, 75}, {24, 8, 40}, {8, 8, 33}, {24, 24, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.stored_bits << " into " << c.destination_bits << ", " << c.height << " rows");
    std::vector<uint8_t> bytes = Encode(Gradient(23, c.height, c.stored_bits).image());
    auto decoder = OpenPictureDecoder(bytes, PictureType::kJpeg);
    ASSERT_TRUE(decoder.ok()) << decoder.error();
    EXPECT_TRUE((*decoder)->ReportsBands());
    PlainPicture whole = PlainPicture::Create(23, c.height, c.destination_bits);
    ASSERT_TRUE((*decoder)->ReadInto(whole.image()).ok());
    // `whole` is the reference from an ordinary read, `banded` is the decoder's target and `seen`
    // keeps what `banded` held at each report. A row reported too early would be copied unfinished
    // and differ from `whole` at the end.
    PlainPicture banded = PlainPicture::Create(23, c.height, c.destination_bits);
    PlainPicture seen = PlainPicture::Create(23, c.height, c.destination_bits);
    std::vector<int32_t> reports;
    ASSERT_TRUE((*decoder)
                    ->ReadInBands(banded.image(),
                                  [&](int32_t rows) {
                                    // What a reader sees at the report is what stays.
                                    const int32_t from = reports.empty() ? 0 : reports.back();
                                    for (int32_t y = from; y < rows; ++y)
                                      std::memcpy(seen.Row(y), banded.Row(y),
                                                  size_t(seen.image().stride));
                                    reports.push_back(rows);
                                  })
                    .ok());
    ASSERT_FALSE(reports.empty());
    // Sorted without equal neighbours means strictly rising, so each report adds at least one row,
    // and the last must reach the full height.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(std::adjacent_find(reports.begin(), reports.end()), reports.end());
    EXPECT_EQ(reports.back(), c.height);
    EXPECT_TRUE(test::SamePixels(seen.image(), whole.image()));
  }
}

TEST(JpegDecodeTest, ABandTakesThePictureRowsInTurn) {
  // Bands of one row, of a part of libjpeg's row group, of more than a call's rows and taller than
  // the picture; through the grey rule's scanline too, and from a grey file.
  struct Case {
    int stored_bits, destination_bits, height, band_rows;
  } cases[] = {{24, 24, 75, 1}, {24, 24, 75, 5}, {24, 24, 75, 40}, {24, 24, 75, 90},
               {24, 8, 40, 7},  {8, 8, 33, 16},  {8, 24, 33, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored_bits << " into " << c.destination_bits << ", "
                                    << c.height << " rows by " << c.band_rows);
    std::vector<uint8_t> bytes = Encode(Gradient(23, c.height, c.stored_bits).image());
    auto decoder = OpenPictureDecoder(bytes, PictureType::kJpeg);
    ASSERT_TRUE(decoder.ok()) << decoder.error();
    PlainPicture whole = PlainPicture::Create(23, c.height, c.destination_bits);
    ASSERT_TRUE((*decoder)->ReadInto(whole.image()).ok());
    PlainPicture band = PlainPicture::Create(23, c.band_rows, c.destination_bits);
    PlainPicture seen = PlainPicture::Create(23, c.height, c.destination_bits);
    int32_t next = 0;
    ASSERT_TRUE((*decoder)
                    ->ReadThroughBand(band.image(),
                                      [&](const RasterImage& rows, int32_t top) {
                                        // Each band must start where the one before it ended,
                                        // which rules out gaps, repeats and a change of order.
                                        EXPECT_EQ(top, next);
                                        EXPECT_EQ(rows.pixels, band.image().pixels);
                                        for (int32_t y = 0; y < rows.height; ++y)
                                          std::memcpy(seen.Row(top + y), rows.Row(y),
                                                      size_t(seen.image().stride));
                                        // The height passed in counts, not the band's: 75 rows
                                        // through a band of 40 cannot come in full bands alone.
                                        next = top + rows.height;
                                      })
                    .ok());
    EXPECT_EQ(next, c.height);
    EXPECT_TRUE(test::SamePixels(seen.image(), whole.image()));
  }
  const std::vector<uint8_t> bytes = Encode(Gradient(23, 9, 24).image());
  auto decoder = OpenPictureDecoder(bytes, PictureType::kJpeg);
  ASSERT_TRUE(decoder.ok());
  PlainPicture narrow = PlainPicture::Create(22, 4, 24);
  EXPECT_FALSE((*decoder)->ReadThroughBand(narrow.image(), [](const RasterImage&, int32_t) {}));
}

TEST(JpegEncodeTest, QualityReachesTheEncoder) {
  PlainPicture photo = test::MakePhotoLike(96, 64, 24);
  std::vector<uint8_t> low = Encode(photo.image(), 10);
  std::vector<uint8_t> high = Encode(photo.image(), 95);
  // Quality 10 must take less than half the bytes of quality 95, so an ignored setting, giving
  // equal sizes, fails.
  EXPECT_LT(low.size() * 2, high.size());
  for (int quality : {1, 100}) {
    SCOPED_TRACE(quality);
    auto decoded = Decode(Encode(photo.image(), quality), 24);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->info.width, 96);
  }
}

TEST(JpegEncodeTest, RefusesDepthsItCannotStore) {
  // The view has a size and a depth of 24 but is given no pixels; encoding it must return an
  // error.
  RasterImage none;
  none.width = 4;
  none.height = 4;
  none.bits = 24;
  EXPECT_FALSE(EncodePicture(PictureType::kJpeg, none, 75).ok());
}

// Four-component files: ink values per 8 x 8 block, stored inverted when the Adobe marker says so.
struct CmykCase {
  const char* name;
  J_COLOR_SPACE stored;
  bool adobe_marker;
};

class JpegCmykTest : public testing::TestWithParam<CmykCase> {};

TEST_P(JpegCmykTest, ConvertsInkToColour) {
  const CmykCase& c = GetParam();
  // As cyan, magenta, yellow and black these are red, green, a half-black grey and white: the
  // third gives (255 - 0) * (255 - 128) / 255 = 127 in each channel.
  const uint8_t inks[4][4] = {{0, 255, 255, 0}, {255, 0, 255, 0}, {0, 0, 0, 128}, {0, 0, 0, 0}};
  JpegFixture f;
  f.width = 32;
  f.height = 8;
  f.components = 4;
  f.input = JCS_CMYK;
  f.stored = c.stored;
  f.adobe_marker = c.adobe_marker;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      for (int i = 0; i < 4; ++i)
        f.pixels.push_back(c.adobe_marker ? 255 - inks[x / 8][i] : inks[x / 8][i]);
  std::vector<uint8_t> bytes = WriteFixture(f);
  auto colour = Decode(bytes, 24);
  auto grey = Decode(bytes, 8);
  ASSERT_TRUE(colour.ok()) << colour.error();
  ASSERT_TRUE(grey.ok()) << grey.error();
  EXPECT_EQ(colour->info.bits, 24);
  for (int block = 0; block < 4; ++block) {
    SCOPED_TRACE(block);
    const uint8_t* ink = inks[block];
    int red = (255 - ink[0]) * (255 - ink[3]) / 255;
    int green = (255 - ink[1]) * (255 - ink[3]) / 255;
    int blue = (255 - ink[2]) * (255 - ink[3]) / 255;
    // Samples the middle of each block, away from edges where smoothed chroma can mix neighbours.
    // Block 2 gives column 20, byte 60, in the order blue, green, red.
    const uint8_t* pixel = colour->picture.Row(4) + (block * 8 + 4) * 3;
    EXPECT_NEAR(pixel[0], blue, 4);
    EXPECT_NEAR(pixel[1], green, 4);
    EXPECT_NEAR(pixel[2], red, 4);
    // Grey is checked against the decoded colour, so the match is exact; the tolerance of 4 above
    // covers the JPEG loss.
    EXPECT_EQ(grey->picture.Row(4)[block * 8 + 4], GreyOf(pixel[0], pixel[1], pixel[2]));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegCmykTest,
                         testing::Values(CmykCase{"AdobeCmyk", JCS_CMYK, true},
                                         CmykCase{"AdobeYcck", JCS_YCCK, true},
                                         CmykCase{"PlainCmyk", JCS_CMYK, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A valid progression of `count` scans: one DC scan, then AC coefficients one at a time, each in
// up to 11 successive-approximation steps, component after component.
std::vector<jpeg_scan_info> ManyScans(int components, size_t count) {
  std::vector<jpeg_scan_info> scans;
  // Zeroed fields make this a DC scan at full precision (Ss, Se, Ah and Al all 0) with the
  // components interleaved; a progressive file needs DC before AC.
  jpeg_scan_info dc{};
  dc.comps_in_scan = components;
  for (int ci = 0; ci < components; ++ci) dc.component_index[ci] = ci;
  scans.push_back(dc);
  for (int ci = 0; ci < components; ++ci) {
    for (int k = 1; k < 64 && scans.size() < count; ++k) {
      // Takes 11 scans a coefficient, or what is left of `count`. For 100 scans in one component,
      // 99 remain after DC, used up by 9 coefficients of 11; for 101 a tenth coefficient adds a
      // single scan.
      int steps = int(std::min<size_t>(11, count - scans.size()));
      jpeg_scan_info ac{};
      ac.comps_in_scan = 1;
      ac.component_index[0] = ci;
      ac.Ss = ac.Se = k;
      // The first scan sends the coefficient without its lowest `steps` - 1 bits; each refinement
      // then adds one bit, with Ah equal to the previous Al, down to Al = 0. Three steps give Al
      // 2, then Ah 2 Al 1, then Ah 1 Al 0.
      ac.Al = steps - 1;
      scans.push_back(ac);
      for (int a = steps - 1; a > 0; --a) {
        ac.Ah = a;
        ac.Al = a - 1;
        scans.push_back(ac);
      }
    }
  }
  return scans;
}

struct ScanCase {
  int components;
  size_t scans;
  bool decodes;
};

class JpegScanLimitTest : public testing::TestWithParam<ScanCase> {};

TEST_P(JpegScanLimitTest, RefusesMoreThanAHundredScans) {
  const ScanCase& c = GetParam();
  JpegFixture f;
  f.components = c.components;
  f.input = c.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  f.stored = c.components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
  f.adobe_marker = false;
  f.scans = ManyScans(c.components, c.scans);
  // ManyScans stops when the coefficients run out, at 1 + 63 * 11 = 694 scans for one component,
  // so the count is confirmed before it is judged; 1000 scans take a second component.
  ASSERT_EQ(f.scans.size(), c.scans);
  for (int i = 0; i < f.width * f.height * c.components; ++i) f.pixels.push_back(uint8_t(i * 7));
  std::vector<uint8_t> bytes = WriteFixture(f);
  EXPECT_EQ(FindMarker(bytes, 0xC2) != 0, true) << "not progressive";
  for (int bits : {24, 8}) {
    SCOPED_TRACE(bits);
    auto decoded = Decode(bytes, bits);
    EXPECT_EQ(decoded.ok(), c.decodes) << decoded.error();
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, JpegScanLimitTest,
                         testing::Values(ScanCase{1, 10, true}, ScanCase{1, 100, true},
                                         ScanCase{1, 101, false}, ScanCase{3, 100, true},
                                         ScanCase{3, 1000, false}));

// `frame` is the start-of-frame marker: 0xC0 baseline, 0xC2 progressive.
std::vector<uint8_t> WithSize(std::vector<uint8_t> bytes, int width, int height,
                              uint8_t frame = 0xC0) {
  // Both sizes are stored high byte first, height before width: a width of 65500 is 0xFFDC,
  // written as 0xFF, 0xDC. Nothing else changes, so the scan data still belongs to the old size.
  // `frame` must match the marker the file really has.
  size_t sof = FindMarker(bytes, frame);
  bytes[sof + 5] = uint8_t(height >> 8);
  bytes[sof + 6] = uint8_t(height);
  bytes[sof + 7] = uint8_t(width >> 8);
  bytes[sof + 8] = uint8_t(width);
  return bytes;
}

std::vector<test::BadInput> BadJpegs() {
  std::vector<uint8_t> good = Encode(test::MakePhotoLike(48, 40, 24).image(), 90);
  size_t scan = FindMarker(good, 0xDA);
  std::mt19937 random(7);
  std::vector<uint8_t> garbage(600);
  for (uint8_t& b : garbage) b = uint8_t(random());
  std::vector<uint8_t> after_soi = garbage;
  after_soi[0] = 0xFF;
  after_soi[1] = 0xD8;
  std::vector<uint8_t> marker_in_scan = good;
  // Halfway between the scan's marker and the end of the file, so both the cut and the inserted
  // end marker fall in the coded data.
  size_t middle = scan + (good.size() - scan) / 2;
  marker_in_scan.insert(marker_in_scan.begin() + long(middle), {0xFF, 0xD9});
  // The flag is true where the damage lies ahead of the scan data and false where the header is
  // whole. With three components the scan header takes 2 + 12 bytes, hence scan + 14. The 65500 x
  // 6000 case needs 1,179,000,000 bytes at three a pixel, above the 1,073,741,824 of 1 GiB.
  return {
      {"empty", {}, true},
      {"start marker only", Cut(good, 2), true},
      {"cut in the header", Cut(good, 30), true},
      {"cut before the scan", Cut(good, scan), true},
      {"cut after the scan header", Cut(good, scan + 14), false},
      {"cut in the scan", Cut(good, middle), false},
      {"cut near the end", Cut(good, good.size() - 12), false},
      {"end marker inside the scan", marker_in_scan, false},
      {"garbage", garbage, true},
      {"garbage after the start marker", after_soi, true},
      {"zero width", WithSize(good, 0, 40), true},
      {"65535 x 10", WithSize(good, 65535, 10), true},
      {"above 1 GiB decoded", WithSize(good, 65500, 6000), true},
      {"60000 x 60000", WithSize(good, 60000, 60000), true},
  };
}

TEST(JpegBadInputTest, FailsCleanly) {
  test::ExpectCleanFailures(PictureType::kJpeg, BadJpegs());
}

// Reduced while decoding: the DCT's 1/2, 1/4 and 1/8, near the picture's block means; other
// factors and other formats keep the full size.
TEST(JpegReducedDecodeTest, ReducesByPowersOfTwoOnly) {
  // The colour edge at x = 32 falls on a block border, also for chroma blocks that cover 16
  // pixels, so each block is flat and its mean is the source level at every reduction.
  PlainPicture flat = test::MakePicture(
      64, 48, 24, [](int x, int, int c) { return uint8_t(x < 32 ? 40 + c : 200 - c); });
  auto jpeg = EncodePicture(PictureType::kJpeg, flat.image(), 95);
  auto bmp = EncodePicture(PictureType::kBmp, flat.image(), 95);
  ASSERT_TRUE(jpeg && bmp);
  struct Case {
    int denominator;
    bool reduced;
    int32_t width, height;
  };
  for (const Case& c : {Case{2, true, 32, 24}, Case{4, true, 16, 12}, Case{8, true, 8, 6},
                        Case{3, false, 64, 48}, Case{1, true, 64, 48}}) {
    SCOPED_TRACE(c.denominator);
    auto decoder = OpenPictureDecoder(*jpeg, PictureType::kJpeg);
    ASSERT_TRUE(decoder);
    EXPECT_EQ((*decoder)->ReduceWhileDecoding(c.denominator), c.reduced);
    // `info` must follow the reduction, since a caller can size the destination from it: 64 x 48
    // reduced by 8 is 8 x 6.
    EXPECT_EQ((*decoder)->info().width, c.width);
    EXPECT_EQ((*decoder)->info().height, c.height);
    PlainPicture out = PlainPicture::Create(c.width, c.height, 24);
    ASSERT_TRUE((*decoder)->ReadInto(out.image()));
    EXPECT_NEAR(out.Row(c.height / 2)[0], 40, 4);
    EXPECT_NEAR(out.Row(c.height / 2)[3 * (c.width - 1) + 2], 198, 4);
  }
  auto other = OpenPictureDecoder(*bmp, PictureType::kBmp);
  ASSERT_TRUE(other);
  EXPECT_FALSE((*other)->ReduceWhileDecoding(2));
  EXPECT_EQ((*other)->info().width, 64);
}

// In the child of a death test: decodes `file` reduced by 8 under an address-space limit, twice,
// and exits 0 when both runs ran out of memory and the second left the heap as it found it (the
// first may set up what lasts).
[[noreturn]] void DecodeUnderAddressLimit(const std::vector<uint8_t>& file, size_t headroom) {
  size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
  const rlimit address_space{limit, limit};
  // Exit codes tell the parent what went wrong: 3 the limit, 4 the decoder, 5 the destination, 1 a
  // status other than out of memory, 2 a changed heap.
  if (setrlimit(RLIMIT_AS, &address_space) != 0) std::_Exit(3);
  bool all_out_of_memory = true;
  size_t before = 0;
  for (int run = 0; run < 2; ++run) {
    // Taken anew in each run, so the final comparison covers the second run only; by then its
    // decoder, destination and status have been destroyed.
    before = test::HeapBytesInUse();
    auto decoder = OpenPictureDecoder(file, PictureType::kJpeg);
    if (!decoder || !(*decoder)->ReduceWhileDecoding(8)) std::_Exit(4);
    const PictureInfo& info = (*decoder)->info();
    // For the 16384 x 16384 file this is 2048 x 2048 at three bytes, 12 MiB, well inside the
    // headroom, so the failure has to come from decoding.
    PlainPicture destination = PlainPicture::Create(info.width, info.height, 24);
    if (!destination) std::_Exit(5);
    const Status decoded = (*decoder)->ReadInto(destination.image());
    std::fprintf(stderr, "%s\n", decoded.message().c_str());
    all_out_of_memory = all_out_of_memory && decoded.code() == StatusCode::kOutOfMemory;
  }
  std::_Exit(!all_out_of_memory ? 1 : test::HeapBytesInUse() != before ? 2 : 0);
}

// libjpeg allocates a progressive picture's coefficients for the whole stored size, however much
// the output is reduced: 16384 x 16384 in three components is 512 MiB a component, more than the
// child may map. Its own failed allocation must come back as out of memory, leaking nothing.
TEST(JpegOutOfMemoryTest, ACoefficientBufferBeyondTheAddressSpaceIsOutOfMemory) {
  if (test::UnderAddressSanitizer()) GTEST_SKIP() << "the sanitizer's shadow needs the space";
  JpegFixture f;
  f.adobe_marker = false;
  // Ten scans make the file progressive and stay below the limit of a hundred, so the scan check
  // does not stop the decoding first.
  f.scans = ManyScans(3, 10);
  for (int i = 0; i < f.width * f.height * 3; ++i) f.pixels.push_back(uint8_t(i * 7));
  // The picture written is 16 x 16; the patched header alone asks for the large buffers. 0xC2 is
  // passed because a progressive file has no 0xC0 frame.
  const std::vector<uint8_t> file = WithSize(WriteFixture(f), 16384, 16384, 0xC2);
  // The child starts afresh, without glibc's per-thread cache: its freed blocks would count as
  // in use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  // Copied because setenv may invalidate the pointer from getenv.
  const std::string kept = tunables != nullptr ? tunables : "";
  setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 1);
  // The headroom of 256 MiB is half of one 512 MiB component. The variable is set before this line
  // because glibc reads its tunables when a process starts, and the child is a new one.
  EXPECT_EXIT(DecodeUnderAddressLimit(file, size_t(256) << 20), testing::ExitedWithCode(0),
              "^out of memory for decoding the JPEG file\nout of memory for decoding the JPEG "
              "file\n$");
  if (tunables != nullptr)
    setenv("GLIBC_TUNABLES", kept.c_str(), 1);
  else
    unsetenv("GLIBC_TUNABLES");
}

}  // namespace
}  // namespace lumo
