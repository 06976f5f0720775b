// Decoding a photo for its frames, and the writers of the proof's file types.
#include <gtest/gtest.h>

#include <filesystem>

#include "compose/proof.h"
#include "imaging/picture_codec.h"
#include "tests/compose/proof_fixture.h"

namespace lumo {
namespace {

class PhotoDecodeTest : public test::ProofFixture {};

// A JPEG is reduced while decoding as far as the largest frame it fills allows and no further;
// other formats come whole.
TEST_F(PhotoDecodeTest, ReducesAsFarAsTheLargestFrameAllows) {
  const std::string jpeg = Write("p.jpg", test::MakePhotoLike(1600, 1200, 24).image());
  const std::string png = Write("p.png", test::MakePhotoLike(1600, 1200, 24).image());
  const struct {
    const char* what;
    std::string path;
    std::vector<Rect> frames;
    PhotoFit fit;
    int32_t width, height;
  } cases[] = {
      {"an eighth still fills the frame", jpeg, {{0, 0, 200, 150}}, PhotoFit::kCover, 200, 150},
      {"one pixel more needs a quarter", jpeg, {{0, 0, 201, 150}}, PhotoFit::kCover, 400, 300},
      {"cover of a tall frame needs the height",
       jpeg,
       {{0, 0, 100, 300}},
       PhotoFit::kCover,
       400,
       300},
      {"contain of the same frame needs only the width",
       jpeg,
       {{0, 0, 100, 300}},
       PhotoFit::kContain,
       200,
       150},
      {"the largest of several frames decides",
       jpeg,
       {{0, 0, 150, 100}, {0, 0, 500, 375}},
       PhotoFit::kCover,
       800,
       600},
      {"a frame larger than the photo takes it whole",
       jpeg,
       {{0, 0, 2000, 1500}},
       PhotoFit::kCover,
       1600,
       1200},
      {"stretch needs each side of the frame",
       jpeg,
       {{0, 0, 150, 301}},
       PhotoFit::kStretch,
       800,
       600},
      {"a PNG is not reduced", png, {{0, 0, 100, 75}}, PhotoFit::kCover, 1600, 1200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result<PlainPicture> photo = DecodePhotoForFrames(c.path, c.frames, c.fit);
    ASSERT_TRUE(photo) << photo.error();
    EXPECT_EQ(photo->image().width, c.width);
    EXPECT_EQ(photo->image().height, c.height);
    EXPECT_EQ(photo->image().bits, 24);
  }
}

TEST_F(PhotoDecodeTest, RefusesWhatIsNotAPicture) {
  const std::string text = scratch_.File("notes.txt");
  ASSERT_TRUE(WriteFileBytes(text, std::vector<uint8_t>{'h', 'i'}));
  const std::string cut = scratch_.File("cut.jpg");
  auto whole = EncodePicture(PictureType::kJpeg, test::MakePhotoLike(64, 64, 24).image(), 90);
  ASSERT_TRUE(whole);
  ASSERT_TRUE(WriteFileBytes(cut, std::span(whole->data(), whole->size() / 2)));
  for (const std::string& path : {text, cut, scratch_.File("missing.jpg")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(DecodePhotoForFrames(path, {{0, 0, 10, 10}}, PhotoFit::kCover));
  }
}

TEST_F(PhotoDecodeTest, EveryProofTypeReadsBack) {
  PlainPicture page = test::MakePhotoLike(37, 21, 24);  // an odd width pads every row
  for (const char* name : {"p.png", "p.bmp", "p.tif", "p.TIFF", "p.jpeg"}) {
    SCOPED_TRACE(name);
    const std::string path = scratch_.File(name);
    ASSERT_TRUE(WriteProof(path, page.image()));
    auto read = DecodePictureFile(path, 24);
    ASSERT_TRUE(read) << read.error();
    const bool lossless = ProofFileTypeFromName(name) != ProofFileType::kJpeg;
    if (lossless)
      EXPECT_TRUE(test::SamePixels(read->picture.image(), page.image()));
    else
      EXPECT_LE(test::MaxDifference(read->picture.image(), page.image()), 40);
  }
  // TIFF keeps grey pictures grey.
  PlainPicture grey = test::MakePhotoLike(37, 21, 8);
  auto tiff = EncodePicture(PictureType::kTiff, grey.image(), 0);
  ASSERT_TRUE(tiff) << tiff.error();
  auto read = DecodePicture(*tiff, PictureType::kTiff, 8);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->info.bits, 8);
  EXPECT_TRUE(test::SamePixels(read->picture.image(), grey.image()));
  EXPECT_EQ(ProofFileTypeFromName("p.gif"), ProofFileType::kUnknown);
  EXPECT_EQ(ProofFileTypeFromName("jpg"), ProofFileType::kUnknown);
}

TEST_F(PhotoDecodeTest, AFailedWriteLeavesNothingBehind) {
  PlainPicture page = test::MakePhotoLike(16, 16, 24);
  const std::string folder = scratch_.File("gone");
  EXPECT_FALSE(WriteProof(folder + "/p.jpg", page.image()));
  EXPECT_FALSE(WriteProof(scratch_.File("p.gif"), page.image()));
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

}  // namespace
}  // namespace lumo
