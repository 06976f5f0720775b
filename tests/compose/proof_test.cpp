// Decoding a photo for its frames, and the writers of the proof's file types.
#include <gtest/gtest.h>

#include <filesystem>

#include "compose/proof.h"
#include "imaging/layer_images.h"
#include "imaging/picture_codec.h"
#include "tests/compose/proof_fixture.h"

namespace lumo {
namespace {

// Adds nothing to the fixture; these tests need only its Write and scratch_, and call the decoders
// and writers directly without making a card.
class PhotoDecodeTest : public test::ProofFixture {};

// A JPEG is reduced while decoding as far as the largest frame it fills allows and no further;
// other formats come whole.
TEST_F(PhotoDecodeTest, ReducesAsFarAsTheLargestFrameAllows) {
  // Both sides divide by 8, so the reduced sizes are exact: 800x600 at a half, 400x300 at a
  // quarter, 200x150 at an eighth.
  const std::string jpeg = Write("p.jpg", test::MakePhotoLike(1600, 1200, 24).image());
  const std::string png = Write("p.png", test::MakePhotoLike(1600, 1200, 24).image());
  // width and height are the expected decoded size, not the frame's. Covering 100x300 needs 300
  // rows, which a quarter just gives; containing the photo there needs only 100 columns, so an
  // eighth with 200 is enough. Stretching to 150x301 needs one row more than a quarter has, hence
  // the half.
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

// Today's path: the whole photo decoded, then each frame's part of it scaled onto its placement.
std::vector<ScaledPhoto> ScaledFromWhole(const std::string& path, const std::vector<Rect>& frames,
                                         PhotoFit fit, const Rect& page) {
  // Serves as the reference for the test below. On a failed decode the list comes back empty, and
  // the size check there then fails too.
  std::vector<ScaledPhoto> scaled;
  Result<PlainPicture> whole = DecodePhotoForFrames(path, frames, fit);
  EXPECT_TRUE(whole) << whole.error();
  if (!whole) return scaled;
  const RasterImage& photo = whole->image();
  LibraryObjectPtr<ScalerObject> scaler = LoadComponent<ScalerObject>(kScalerLibrary);
  for (const Rect& frame : frames) {
    // Placed by the size of the decoded photo, which may already be reduced, so `source` counts in
    // reduced pixels.
    const PhotoPlacement at = PlacePhoto(photo.width, photo.height, frame, fit);
    ScaledPhoto made{at.target, {}};
    // A frame wholly off the page keeps its target but gets no picture. It is still added to the
    // list, so entry i belongs to frame i. A frame partly on the page is scaled in full, overhang
    // included.
    if (!IsEmpty(Intersect(at.target, page))) {
      made.picture = PlainPicture::Create(at.target.Width(), at.target.Height(), 24);
      // A view into the photo's own pixels, not a copy: only the size and the starting point
      // change, so `whole` must outlive the scaling. The offset counts three bytes a pixel, so a
      // left edge of 450 starts 1350 bytes into the row.
      RasterImage part = photo;
      part.width = at.source.Width();
      part.height = at.source.Height();
      part.pixels = photo.Row(at.source.top) + 3 * at.source.left;
      EXPECT_TRUE(ScalePicture(scaler.get(), &part, made.picture.get()));
    }
    scaled.push_back(std::move(made));
  }
  return scaled;
}

// Scaling each band as the decoder hands it over gives the pixels of scaling the whole photo.
TEST_F(PhotoDecodeTest, ScalingBehindTheDecoderGivesTheWholePhotosPixels) {
  const Rect page{0, 0, 1200, 1800};
  // Odd sizes, so that bands and crops end in part rows.
  const std::string wide = Write("wide.jpg", test::MakePhotoLike(1601, 997, 24).image());
  const std::string tall = Write("tall.jpg", test::MakePhotoLike(803, 1399, 24).image());
  const std::string grey = Write("grey.jpg", test::MakePhotoLike(777, 555, 8).image());
  const std::string png = Write("wide.png", test::MakePhotoLike(401, 333, 24).image());
  // 333x711 and 961x433. Covering the wide frame from the 1601-pixel photo needs 961 columns, more
  // than a half would give, so the pair forces a full-size decode for both frames.
  const Rect tall_frame{100, 100, 433, 811}, wide_frame{50, 900, 1011, 1333};
  // The 87x131-style small frame is really 87x121, and an eighth of the 803x1399 photo still
  // covers it. In the overhanging case the first frame crosses the page's left and bottom edges,
  // and the second starts at 1300, right of the 1200-pixel page, so it must yield no picture.
  const struct {
    const char* what;
    std::string path;
    std::vector<Rect> frames;
  } cases[] = {
      {"a wide photo in a tall frame", wide, {tall_frame}},
      {"a tall photo in a wide frame", tall, {wide_frame}},
      {"a photo in two frames of a group, reduced for the larger", wide, {tall_frame, wide_frame}},
      {"a small frame: decoded at an eighth", tall, {{10, 10, 97, 131}}},
      {"overhanging the page, and off it", wide, {{-300, 1500, 700, 2100}, {1300, 0, 1500, 90}}},
      {"a grey photo", grey, {wide_frame}},
      {"a PNG, decoded whole", png, {tall_frame}},
  };
  for (const auto& c : cases) {
    for (PhotoFit fit : {PhotoFit::kCover, PhotoFit::kContain, PhotoFit::kStretch}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << PhotoFitName(fit));
      const std::vector<ScaledPhoto> expected = ScaledFromWhole(c.path, c.frames, fit, page);
      Result<DecodedPhoto> decoded = DecodePhotoOntoFrames(c.path, c.frames, fit, page);
      ASSERT_TRUE(decoded) << decoded.error();
      // A photo handed back whole has no scaled pieces to compare. The check on the path keeps a
      // JPEG from slipping through here and skipping the comparison.
      if (decoded->whole) {
        EXPECT_EQ(c.path, png);
        continue;
      }
      // Must stop the test on a mismatch, because the loop indexes both lists by the same i.
      ASSERT_EQ(decoded->scaled.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        EXPECT_EQ(decoded->scaled[i].target, expected[i].target);
        // Presence has to agree before the pixels are compared, since an off-page frame has no
        // picture on either side.
        ASSERT_EQ(bool(decoded->scaled[i].picture), bool(expected[i].picture));
        if (expected[i].picture) {
          EXPECT_TRUE(
              test::SamePixels(decoded->scaled[i].picture.image(), expected[i].picture.image()));
        }
      }
    }
  }
  EXPECT_FALSE(
      DecodePhotoOntoFrames(scratch_.File("missing.jpg"), {tall_frame}, PhotoFit::kCover, page));
}

// Three ways to fail: bytes that are no picture, a JPEG that begins properly but stops halfway,
// and a path with no file. Each must give a failed result rather than a partial picture.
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
  // "p.TIFF" checks that the extension's case does not matter.
  for (const char* name : {"p.png", "p.bmp", "p.tif", "p.TIFF", "p.jpeg"}) {
    SCOPED_TRACE(name);
    const std::string path = scratch_.File(name);
    ASSERT_TRUE(WriteProof(path, page.image()));
    auto read = DecodePictureFile(path, 24);
    ASSERT_TRUE(read) << read.error();
    // PNG, BMP and TIFF must return the exact pixels; JPEG loses some, so it may differ by up to
    // 40 levels.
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
  // An unsupported extension and a bare "jpg" without a dot are both unknown, so a name alone is
  // not taken for its type.
  EXPECT_EQ(ProofFileTypeFromName("p.gif"), ProofFileType::kUnknown);
  EXPECT_EQ(ProofFileTypeFromName("jpg"), ProofFileType::kUnknown);
}

TEST_F(PhotoDecodeTest, AFailedWriteLeavesNothingBehind) {
  PlainPicture page = test::MakePhotoLike(16, 16, 24);
  // Only named, never created, so the first write fails for want of a folder. The second fails on
  // its type instead.
  const std::string folder = scratch_.File("gone");
  EXPECT_FALSE(WriteProof(folder + "/p.jpg", page.image()));
  EXPECT_FALSE(WriteProof(scratch_.File("p.gif"), page.image()));
  // Holds only because this test puts no other file in the scratch folder; it would catch a
  // partial file or a newly made "gone" folder.
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

}  // namespace
}  // namespace lumo
