// The upright turn read from a camera photo's Exif block, and proofs of photos stored on their
// side.
#include <gtest/gtest.h>

#include "compose/photo_orientation.h"
#include "compose/proof.h"
#include "imaging/picture_codec.h"
#include "tests/compose/proof_fixture.h"

namespace lumo {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v, bool little) {
  out.push_back(uint8_t(little ? v : v >> 8));
  out.push_back(uint8_t(little ? v >> 8 : v));
}
void Put32(std::vector<uint8_t>& out, uint32_t v, bool little) {
  Put16(out, uint16_t(little ? v : v >> 16), little);
  Put16(out, uint16_t(little ? v >> 16 : v), little);
}

// An APP1 segment whose first directory holds a tag before the orientation and then it.
std::vector<uint8_t> Exif(uint16_t orientation, bool little, uint16_t type = 3,
                          uint32_t count = 1) {
  std::vector<uint8_t> tiff = {uint8_t(little ? 'I' : 'M'), uint8_t(little ? 'I' : 'M')};
  Put16(tiff, 42, little);
  Put32(tiff, 8, little);
  Put16(tiff, 2, little);  // entries
  for (const auto& [tag, value] :
       {std::pair<uint16_t, uint16_t>{0x010F, 7}, {0x0112, orientation}}) {
    Put16(tiff, tag, little);
    Put16(tiff, tag == 0x0112 ? type : 3, little);
    Put32(tiff, tag == 0x0112 ? count : 1, little);
    Put16(tiff, value, little);
    Put16(tiff, 0, little);
  }
  Put32(tiff, 0, little);
  std::vector<uint8_t> segment = {0xFF, 0xE1};
  Put16(segment, uint16_t(2 + 6 + tiff.size()), false);
  for (char c : std::string("Exif\0\0", 6)) segment.push_back(uint8_t(c));
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  return segment;
}

const std::vector<uint8_t> kSoi = {0xFF, 0xD8};
const std::vector<uint8_t> kJfif = {0xFF, 0xE0, 0x00, 0x07, 'J', 'F', 'I', 'F', 0};
const std::vector<uint8_t> kScan = {0xFF, 0xDA, 0x00, 0x02};

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PhotoOrientationTest, ReadsTheTurnAndRefusesWhatItCannotRead) {
  std::vector<uint8_t> cut_directory = Join({kSoi, Exif(6, true), kScan});
  cut_directory[5] = uint8_t(cut_directory[5] - 10);  // the segment ends inside the directory
  std::vector<uint8_t> far_directory = Join({kSoi, Exif(6, false), kScan});
  far_directory[4 + 2 + 6 + 7] = 0xF0;  // the directory's offset points past the segment
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    QuarterTurn turn;
  } cases[] = {
      {"upright", Join({kSoi, Exif(1, true), kScan}), QuarterTurn::kNone},
      {"half turn", Join({kSoi, Exif(3, true), kScan}), QuarterTurn::kHalf},
      {"clockwise, Intel order", Join({kSoi, Exif(6, true), kScan}), QuarterTurn::kClockwise},
      {"clockwise, Motorola order", Join({kSoi, Exif(6, false), kScan}), QuarterTurn::kClockwise},
      {"counter-clockwise after a JFIF segment", Join({kSoi, kJfif, Exif(8, false), kScan}),
       QuarterTurn::kCounterClockwise},
      {"a mirror image is left as stored", Join({kSoi, Exif(5, true), kScan}), QuarterTurn::kNone},
      {"unknown value", Join({kSoi, Exif(9, true), kScan}), QuarterTurn::kNone},
      {"not a SHORT", Join({kSoi, Exif(6, true, 4), kScan}), QuarterTurn::kNone},
      {"more than one value", Join({kSoi, Exif(6, true, 3, 2), kScan}), QuarterTurn::kNone},
      {"after the scan", Join({kSoi, kScan, Exif(6, true)}), QuarterTurn::kNone},
      {"directory cut", cut_directory, QuarterTurn::kNone},
      {"directory outside", far_directory, QuarterTurn::kNone},
      {"segment longer than the file", Join({kSoi, {0xFF, 0xE1, 0xFF, 0xF0, 'E'}}),
       QuarterTurn::kNone},
      {"no Exif", Join({kSoi, kJfif, kScan}), QuarterTurn::kNone},
      {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a'}, QuarterTurn::kNone},
      {"empty", {}, QuarterTurn::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UprightTurn(c.bytes), c.turn);
    // Every cut of the file reads without fault, to nothing or to the same turn.
    for (size_t n = 0; n < c.bytes.size(); ++n) {
      const QuarterTurn cut = UprightTurn(std::span(c.bytes.data(), n));
      EXPECT_TRUE(cut == QuarterTurn::kNone || cut == c.turn) << n;
    }
  }
}

class SidewaysPhotoTest : public test::ProofFixture {
 protected:
  // A JPEG of the photo with an Exif block saying it is to be turned by `orientation`.
  std::string Sideways(const std::string& name, const RasterImage& photo, uint16_t orientation) {
    auto jpeg = EncodePicture(PictureType::kJpeg, photo, 95);
    EXPECT_TRUE(jpeg);
    std::vector<uint8_t> bytes = Join({kSoi, Exif(orientation, true)});
    bytes.insert(bytes.end(), jpeg->begin() + 2, jpeg->end());
    const std::string path = scratch_.File(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }
};

TEST_F(SidewaysPhotoTest, IsReducedForItsUprightSizeAndTurned) {
  const std::string path = Sideways("side.jpg", test::MakePhotoLike(1600, 1200, 24).image(), 6);
  Result<PlainPicture> photo = DecodePhotoForFrames(path, {{0, 0, 150, 200}}, PhotoFit::kCover);
  ASSERT_TRUE(photo) << photo.error();
  EXPECT_EQ(photo->image().width, 150);
  EXPECT_EQ(photo->image().height, 200);
}

TEST_F(SidewaysPhotoTest, EachTurnGivesTheDecodedPictureTurned) {
  // Odd sizes, so that the clockwise turn made behind the decoder ends in part bands.
  PlainPicture stored = test::MakePhotoLike(301, 203, 24);
  const struct {
    uint16_t orientation;
    QuarterTurn turn;
  } cases[] = {
      {6, QuarterTurn::kClockwise}, {8, QuarterTurn::kCounterClockwise}, {3, QuarterTurn::kHalf}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
    const std::string path = Sideways("turned.jpg", stored.image(), c.orientation);
    const bool odd = IsOddTurn(c.turn);
    // A frame of the upright size needs the whole picture, so nothing is reduced.
    Result<PlainPicture> photo =
        DecodePhotoForFrames(path, {{0, 0, odd ? 203 : 301, odd ? 301 : 203}}, PhotoFit::kCover);
    ASSERT_TRUE(photo) << photo.error();
    auto decoded = DecodePictureFile(path, 24);
    ASSERT_TRUE(decoded) << decoded.error();
    PlainPicture expected;
    ASSERT_TRUE(RotateBy(decoded->picture.image(), c.turn, expected));
    EXPECT_TRUE(test::SamePixels(photo->image(), expected.image()));
    // A proof takes a turned photo whole, turned the same way.
    Result<DecodedPhoto> onto = DecodePhotoOntoFrames(
        path, {{0, 0, odd ? 203 : 301, odd ? 301 : 203}}, PhotoFit::kCover, {0, 0, 400, 400});
    ASSERT_TRUE(onto) << onto.error();
    EXPECT_TRUE(test::SamePixels(onto->whole.image(), expected.image()));
  }
}

TEST_F(SidewaysPhotoTest, TheProofShowsItUpright) {
  const std::string card = MakeCard("side.w4a", {"A:96,96,696,896"});
  PlainPicture stored = test::MakePicture(800, 600, 24, [](int x, int y, int c) {
    if (c == 2) return uint8_t(x * 255 / 799);
    if (c == 1) return uint8_t(y * 255 / 599);
    return uint8_t(0);
  });
  const std::string out = scratch_.File("proof.png");
  const test::LumoOutcome made =
      test::RunLumo({"compose", card, out, "--photo", "A=" + Sideways("p.jpg", stored.image(), 6)});
  ASSERT_EQ(made.status, 0) << made.err;
  auto proof = DecodePictureFile(out, 24);
  ASSERT_TRUE(proof) << proof.error();
  const RasterImage& page = proof->picture.image();
  // Turned clockwise: the stored left edge is on top, the stored top edge on the right.
  EXPECT_TRUE(Near(page, 396, 98, 0, 128));
  EXPECT_TRUE(Near(page, 396, 893, 255, 128));
  EXPECT_TRUE(Near(page, 693, 496, 128, 0));
  EXPECT_TRUE(Near(page, 98, 496, 128, 255));
}

}  // namespace
}  // namespace lumo
