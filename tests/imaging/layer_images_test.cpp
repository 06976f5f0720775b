/*
 * Exercises LayerImages by comparing its pictures, caches and drawn pages with results worked out
 * independently: plain coordinate arithmetic, whole-picture reductions or hand-built composites. A
 * typical test places the layer, gives it pictures through a loader or setter, then reads back the
 * stored, reduced, display and output forms. The layers follow the fixture's geometry object while
 * they live, so a test changes rotation or page there and then calls the matching step, such as
 * Turn or RemakeDisplayCopies. Parts above a size limit live in blocks of the memory manager, and
 * those need a lock or mapping to be read. Counts of live blocks and lock states are compared
 * along the way to show that nothing leaks.
 */
#include "imaging/layer_images.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "imaging/compositing.h"
#include "imaging/picture_codec.h"
#include "imaging/rotation.h"
#include "platform/failure_injection.h"
#include "platform/qk_memory.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::MakePicture;
using test::SamePixels;

// Each axis and channel has its own step (7, 13 and 50), so swapped axes, a shifted row or
// exchanged channels change the values. The sum wraps modulo 256: x = 30, y = 5, c = 1 gives 210 +
// 65 + 50 = 325, stored as 69.
uint8_t Pattern(int x, int y, int c) {
  return uint8_t(x * 7 + y * 13 + c * 50);
}

// Where source (x, y) lands for each rotation code, worked out from the coordinates alone.
PlainPicture Turned(const RasterImage& s, int code) {
  // Odd codes are quarter turns, so width and height change places; code 2 keeps the size.
  bool odd = code & 1;
  int w = odd ? s.height : s.width, h = odd ? s.width : s.height;
  int channels = s.bits / 8;
  return MakePicture(w, h, s.bits, [&](int x, int y, int c) {
    // The mapping runs backwards, from an output pixel to the source pixel that fills it, so every
    // output pixel is set exactly once. For a 5 x 3 source and code 1 the output is 3 x 5, and its
    // (0, 0) reads source (0, 2), the start of the last row: a clockwise quarter turn when row 0
    // is the top. Code 3 reads source (4, 0) there and turns the other way.
    int sx = x, sy = y;
    if (code == 1) sx = y, sy = s.height - 1 - x;
    if (code == 2) sx = s.width - 1 - x, sy = s.height - 1 - y;
    if (code == 3) sx = s.width - 1 - y, sy = x;
    return s.Row(sy)[sx * channels + c];
  });
}

// The stored full-size picture of a part, copied out of its block when managed.
PlainPicture Stored(MemoryManager& memory, uint32_t handle, const PlainPicture& plain) {
  // Handle 0 means the part is not managed, and then the plain picture is itself the full-size
  // one. For a managed part the plain picture is only a reduced copy, so the pixels have to come
  // from the block.
  if (handle == 0) return PlainPicture::CopyOf(plain.image());
  // The pixels are copied while the mapping exists, so the result can be used after the mapping
  // has ended.
  MappedPicture mapped(memory, handle);
  return mapped ? PlainPicture::CopyOf(mapped.image()) : PlainPicture();
}

// A PNG with an alpha channel, written with stored (uncompressed) deflate blocks.
std::vector<uint8_t> RgbaPng(int w, int h,
                             const std::function<std::array<uint8_t, 4>(int, int)>& px) {
  // Bitwise CRC-32 as PNG uses it, lowest bit first. The term 0u - (c & 1u) is all ones when the
  // low bit is set and zero otherwise, so the polynomial is applied without a branch.
  auto crc = [](const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  // PNG stores its integers with the highest byte first, and so does the zlib checksum at the end
  // of the data.
  auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
  };
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length field counts the data alone, while the CRC covers the four type letters and the
  // data, which is why both are gathered in one body first.
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    be32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, crc(body.data(), body.size()));
  };
  std::vector<uint8_t> header;
  be32(header, uint32_t(w));
  be32(header, uint32_t(h));
  // Eight bits per sample and colour type 6, which is RGB with alpha, then the standard
  // compression and filter methods and no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", header);
  std::vector<uint8_t> raw;
  for (int y = 0; y < h; ++y) {
    // Every PNG row begins with a filter byte; 0 means the samples follow unchanged.
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      std::array<uint8_t, 4> p = px(x, y);
      raw.insert(raw.end(), p.begin(), p.end());
    }
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  // A stored block can hold at most 65535 bytes, so longer data is cut into several. The test for
  // at == 0 gives even empty data one block, because the stream needs a final one.
  for (size_t at = 0; at == 0 || at < raw.size(); at += 65535) {
    size_t n = std::min<size_t>(65535, raw.size() - at);
    // The low bit marks the last block and the next two bits, both zero, mean stored. Stored data
    // ends on a byte boundary, so each block header can be written as a whole byte.
    z.push_back(at + n == raw.size() ? 1 : 0);
    // The length and its complement, low byte first. A 5 x 4 picture has 4 x (1 + 20) = 84 raw
    // bytes, which gives 54 00 AB FF in hex.
    z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
  }
  // Adler-32 of the uncompressed bytes, filter bytes included. A decoder checks it against what it
  // unpacked, so it must be taken over raw and not over z.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  be32(z, (b << 16) | a);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

// Makes one named component count as missing for the length of a scope. The destructor also runs
// when an ASSERT leaves the test early, so the setting can't reach the next test. It resets the
// component controls as a whole, not just this name, so an inner guard would end an outer one.
struct ComponentGuard {
  explicit ComponentGuard(const char* name) { SetComponentMissing(name, true); }
  ~ComponentGuard() { ResetComponentControls(); }
};

// Holds what the tests share: the geometry the layers look at, a folder for picture files and the
// helpers that count blocks. A layer made here must not outlive the fixture, because it keeps
// looking at this geometry.
class LayerImagesTest : public test::MemoryTest {
 protected:
  // The layer's geometry as the document keeps it: view = page x zoom, truncated.
  void Place(Rect page, double zoom = 0.0) {
    // Without a zoom the view becomes all zeros and zoom_set stays false. With {0, 0, 530, 310}
    // and 0.25 the view is 132 x 77, cut down from 132.5 and 77.5. The rotation is left as it was,
    // so a test that loops over rotations has to set it itself.
    geometry.page = page;
    geometry.zoom = zoom;
    geometry.zoom_set = zoom > 0;
    geometry.view = {int32_t(page.left * zoom), int32_t(page.top * zoom),
                     int32_t(page.right * zoom), int32_t(page.bottom * zoom)};
    geometry.outline = geometry.view;
  }
  std::unique_ptr<LayerImages> MakeLayer() {
    // The layer sees later changes to geometry, which is what lets a test turn or move it after
    // the pictures are set.
    return std::make_unique<LayerImages>(&memory(), geometry);
  }
  std::string WriteFile(const std::string& name, const RasterImage& picture) {
    std::string path = scratch.File(name);
    // The extension of the name chooses the file format, so the same picture can be written as
    // JPEG or BMP.
    auto bytes = EncodePicture(PictureTypeFromName(name), picture, 95);
    // This function returns a value, so ASSERT macros can't be used in it. A failed write is
    // recorded and the path is still returned; the caller's load then has to be checked on its
    // own.
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    if (bytes.ok()) {
      EXPECT_TRUE(WriteFileBytes(path, *bytes).ok());
    }
    return path;
  }
  int Blocks() { return qkmem::LiveBlocks(memory().instance()); }
  // Counts the blocks a layer admits to holding: at most one each for picture, mask and output
  // cache. When it equals Blocks(), no block has been lost and none is held under a handle that
  // was already freed.
  static int HeldBlocks(const LayerImages& layer) {
    return (layer.managed_picture() != 0) + (layer.managed_mask() != 0) +
           (layer.output_cache() != 0);
  }

  LayerGeometry geometry;
  test::ScratchFolder scratch;
};

// The longer side is brought to 1024 and the other follows in proportion: 4000 x 3000 is scaled by
// 0.256 to 1024 x 768. Even the smallest case, 2000 x 2000 at one byte a pixel, is above the
// managed limit as a mask.
TEST_F(LayerImagesTest, ManagedPicturesGetAReducedCopyInside1024) {
  struct Case {
    int width, height, reduced_width, reduced_height;
  } cases[] = {{4000, 3000, 1024, 768}, {3000, 4000, 768, 1024}, {2000, 2000, 1024, 1024}};
  Place({0, 0, 400, 300}, 0.25);
  for (const Case& c : cases) {
    PlainPicture source = PlainPicture::Create(c.width, c.height, 8);  // only sizes matter
    for (bool as_mask : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " mask " << as_mask);
      auto layer = MakeLayer();
      ASSERT_TRUE(as_mask ? layer->SetLayerPictures(nullptr, source.get())
                          : layer->SetLayerPictures(source.get(), nullptr));
      EXPECT_NE(as_mask ? layer->managed_mask() : layer->managed_picture(), 0u);
      const PlainPicture& reduced = as_mask ? layer->mask() : layer->picture();
      EXPECT_EQ(reduced.image().width, c.reduced_width);
      EXPECT_EQ(reduced.image().height, c.reduced_height);
      const PlainPicture& display = as_mask ? layer->display_mask() : layer->display_picture();
      // The display copy takes the size of the view, 400 x 0.25 by 300 x 0.25, whatever the shape
      // of the source. The upright and square pictures are therefore stretched to it.
      EXPECT_EQ(display.image().width, 100);
      EXPECT_EQ(display.image().height, 75);
    }
  }
}

// A file loaded straight into a layer must give the same reduced and display copies as the same
// file decoded in full and handed to SetLayerPictures. All cases are above the managed limit; the
// smallest mask, 2100 x 1600, takes 3360000 bytes.
TEST_F(LayerImagesTest, CopiesMadeWhileDecodingAreThoseOfTheWholePicture) {
  struct Case {
    const char* file;
    int width, height;
    bool as_mask;
    uint8_t rotation;
    bool view_changes;  // before the copies are first shown
  } cases[] = {
      {"photo.jpg", 1500, 1100, false, 0, false}, {"photo.jpg", 1100, 1500, false, 1, false},
      {"photo.jpg", 1500, 1100, false, 2, false}, {"photo.jpg", 1500, 1100, false, 3, false},
      {"photo.jpg", 1500, 1100, false, 0, true},  {"photo.jpg", 2100, 1600, true, 0, false},
      {"photo.jpg", 2100, 1600, true, 3, true},   {"photo.bmp", 1100, 1500, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.file << " " << c.width << " x " << c.height << " mask " << c.as_mask
                 << " rotation " << int(c.rotation) << (c.view_changes ? ", view changed" : ""));
    // The expected pixels are later decoded from this same file instead of taken from the source,
    // since JPEG doesn't keep the source's exact values.
    const std::string path = WriteFile(c.file, test::MakePhotoLike(c.width, c.height, 24).image());
    Place({0, 0, 400, 300}, 0.25);
    geometry.rotation = c.rotation;
    auto loaded = MakeLayer();
    ASSERT_TRUE(c.as_mask ? loaded->LoadMaskPicture(path) : loaded->LoadTemplatePicture(path));
    if (c.view_changes) {
      // The view goes from 100 x 75 to 132 x 77 after loading, so display copies prepared for the
      // first size no longer fit and have to be made again.
      Place({0, 0, 530, 310}, 0.25);
      loaded->RemakeDisplayCopies();
    }
    // The same pixels through the whole-picture reduction.
    auto decoded = DecodePictureFile(path, c.as_mask ? 8 : 24);
    ASSERT_TRUE(decoded);
    // Made after any change of view, so this layer's display copies are built once, for the final
    // size.
    auto whole = MakeLayer();
    ASSERT_TRUE(c.as_mask ? whole->SetLayerPictures(nullptr, decoded->picture.get())
                          : whole->SetLayerPictures(decoded->picture.get(), nullptr));
    // Only a managed part has a reduced copy, so without this check a case could pass without
    // touching the reduction.
    ASSERT_NE(c.as_mask ? loaded->managed_mask() : loaded->managed_picture(), 0u);
    // Pointers to the accessors choose the part once, so the comparisons below read the same for
    // picture and mask.
    const auto& reduced = c.as_mask ? &LayerImages::mask : &LayerImages::picture;
    const auto& display = c.as_mask ? &LayerImages::display_mask : &LayerImages::display_picture;
    // Makes sure the reference itself was built before anything is compared with it.
    ASSERT_FALSE(((*whole).*reduced)().empty());
    EXPECT_TRUE(SamePixels(((*loaded).*reduced)().image(), ((*whole).*reduced)().image()));
    EXPECT_TRUE(SamePixels(((*loaded).*display)().image(), ((*whole).*display)().image()));
  }
}

// The limit is inclusive and is 1024 x 1024 x 3 bytes: exactly that stays plain, and one more row,
// 3148800 bytes, becomes managed. A mask is counted at one byte a pixel, so it reaches the same
// limit at 2048 x 1536.
TEST_F(LayerImagesTest, LoadersSplitTheStorageAt3145728Bytes) {
  struct Case {
    int width, height;
    bool as_mask, managed;
  } cases[] = {
      {1024, 1024, false, false}, {1024, 1025, false, true}, {1024, 1024, true, false},
      {2048, 1536, true, false},  {2048, 1537, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " mask " << c.as_mask);
    PlainPicture source = MakePicture(c.width, c.height, 24, Pattern);
    std::string path = WriteFile("picture.bmp", source.image());
    auto layer = MakeLayer();
    Status loaded = c.as_mask ? layer->LoadMaskPicture(path) : layer->LoadTemplatePicture(path);
    ASSERT_TRUE(loaded) << loaded.message();
    // Bit 1 stands for a picture and bit 2 for a mask, whether the part is plain or managed.
    EXPECT_EQ(layer->ContentFlags(), c.as_mask ? 2 : 1);
    uint32_t handle = c.as_mask ? layer->managed_mask() : layer->managed_picture();
    EXPECT_EQ(handle != 0, c.managed);
    PlainPicture stored = Stored(memory(), handle, c.as_mask ? layer->mask() : layer->picture());
    PlainPicture expected =
        c.as_mask
            ? MakePicture(c.width, c.height, 8,
                          [&](int x, int y, int) {
                            // A colour file loaded as a mask is turned to grey, so the expected
                            // value is worked out from the three channels in their stored order.
                            return GreyOf(Pattern(x, y, 0), Pattern(x, y, 1), Pattern(x, y, 2));
                          })
            : std::move(source);
    EXPECT_TRUE(SamePixels(stored.image(), expected.image()));
    // Rows must have the standard stride for the depth, also inside a managed block, or code that
    // steps by StrideFor would read the wrong rows.
    EXPECT_EQ(stored.image().stride, StrideFor(c.width, c.as_mask ? 8 : 24));
  }
}

// The same file is loaded twice, once for each part, and the second load must leave the first part
// alone. The values stay below 256 at this size, so no wrapping hides a mix-up; the largest alpha
// is 4 x 60 + 3 = 243.
TEST_F(LayerImagesTest, ThirtyTwoBitFileGivesColoursToThePictureAndAlphaToTheMask) {
  auto rgba = [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x * 40), uint8_t(y * 50), uint8_t(200 - x),
                                  uint8_t(x * 60 + y)};
  };
  std::string path = scratch.File("alpha.png");
  ASSERT_TRUE(WriteFileBytes(path, RgbaPng(5, 4, rgba)).ok());
  auto layer = MakeLayer();
  ASSERT_TRUE(layer->LoadTemplatePicture(path));
  ASSERT_TRUE(layer->LoadMaskPicture(path));
  EXPECT_EQ(layer->ContentFlags(), 3);
  // PNG samples come as red, green, blue, but channel 0 of a raster is blue, so the index is
  // reversed.
  PlainPicture colours =
      MakePicture(5, 4, 24, [&](int x, int y, int c) { return rgba(x, y)[2 - c]; });
  PlainPicture alpha = MakePicture(5, 4, 8, [&](int x, int y, int) { return rgba(x, y)[3]; });
  EXPECT_TRUE(SamePixels(layer->picture().image(), colours.image()));
  EXPECT_TRUE(SamePixels(layer->mask().image(), alpha.image()));
}

// None of these files is ever written, so the codes show which check comes first: the file type,
// then the reader, and the file itself plays no part.
TEST_F(LayerImagesTest, WithoutThePictureReaderTheLoadersSayItAndFail) {
  ComponentGuard missing(kPictureReaderLibrary);
  PlainPicture picture = MakePicture(4, 4, 24, Pattern);
  auto layer = MakeLayer();
  // Setting pictures from memory works without the reader. It also gives the first load something
  // to release, so that the flags of 0 below mean something.
  ASSERT_TRUE(layer->SetLayerPictures(picture.get(), nullptr));
  struct Case {
    std::string path;
    bool mask;
    StatusCode code;
  } cases[] = {
      {scratch.File("photo.jpg"), false, StatusCode::kMissingComponent},
      {scratch.File("mask.bmp"), true, StatusCode::kMissingComponent},
      // An unknown type fails before the reader is asked.
      {scratch.File("photo.xyz"), false, StatusCode::kFailed},
      {"", false, StatusCode::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Status loaded = c.mask ? layer->LoadMaskPicture(c.path) : layer->LoadTemplatePicture(c.path);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.code(), c.code) << loaded.message();
    EXPECT_EQ(layer->ContentFlags(), 0);  // released before loading
  }
}

// The scaler is needed only for derived copies. The full-size parts are accepted without it, while
// everything that needs another size stays empty or fails.
TEST_F(LayerImagesTest, WithoutTheScalerPicturesAreKeptButNothingIsScaled) {
  ComponentGuard missing(kScalerLibrary);
  Place({0, 0, 40, 30}, 0.5);
  // Only 1100000 bytes at one byte a pixel, but a template is counted at three, which makes
  // 3300000 and puts it above the limit.
  PlainPicture big = MakePicture(1100, 1000, 8, Pattern);
  PlainPicture mask = MakePicture(40, 30, 8, Pattern);
  auto layer = MakeLayer();
  EXPECT_EQ(layer->scaler(), nullptr);
  ASSERT_TRUE(layer->SetLayerPictures(big.get(), mask.get()));
  EXPECT_NE(layer->managed_picture(), 0u);
  EXPECT_TRUE(layer->picture().empty());  // no reduced copy
  EXPECT_TRUE(layer->display_picture().empty());
  EXPECT_TRUE(layer->display_mask().empty());
  EXPECT_FALSE(layer->BuildOutputCache());
  PlainPicture page = PlainPicture::Create(50, 50, 24);
  EXPECT_FALSE(layer->ComposeLayerOnPage(page.image(), nullptr));
  // The failed attempts to build a cache and to compose must have given back whatever blocks they
  // took.
  EXPECT_EQ(Blocks(), HeldBlocks(*layer));
}

TEST_F(LayerImagesTest, NothingLoadsWithoutAMemoryManager) {
  // Built directly because MakeLayer always passes the fixture's manager. Even a 4 x 4 picture,
  // which would never need a block, is refused.
  LayerImages layer(nullptr, geometry);
  PlainPicture picture = MakePicture(4, 4, 24, Pattern);
  EXPECT_FALSE(layer.SetLayerPictures(picture.get(), nullptr));
  EXPECT_FALSE(layer.LoadTemplatePicture(scratch.File("x.bmp")));
  EXPECT_FALSE(layer.BuildOutputCache());
  EXPECT_EQ(layer.ContentFlags(), 0);
}

// A grey template keeps its 8-bit depth in storage, yet it is measured against the limit as if it
// had three bytes a pixel. 1024 x 1025 therefore becomes managed although it takes only about a
// third of the limit. A mask must be 8-bit.
TEST_F(LayerImagesTest, SetLayerPicturesStorageAndDepths) {
  struct Case {
    const char* name;
    int width, height, bits;
    bool as_mask, result, managed;
  } cases[] = {
      {"grey template counted at three bytes", 1024, 1024, 8, false, true, false},
      {"grey template just above", 1024, 1025, 8, false, true, true},
      {"mask at the limit", 2048, 1536, 8, true, true, false},
      {"mask above the limit", 2048, 1537, 8, true, true, true},
      {"colour mask", 8, 8, 24, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainPicture source = MakePicture(c.width, c.height, c.bits, Pattern);
    auto layer = MakeLayer();
    Status result = c.as_mask ? layer->SetLayerPictures(nullptr, source.get())
                              : layer->SetLayerPictures(source.get(), nullptr);
    EXPECT_EQ(result.ok(), c.result);
    if (!c.result) {
      EXPECT_EQ(layer->ContentFlags(), 0);
      continue;
    }
    uint32_t handle = c.as_mask ? layer->managed_mask() : layer->managed_picture();
    EXPECT_EQ(handle != 0, c.managed);
    PlainPicture stored = Stored(memory(), handle, c.as_mask ? layer->mask() : layer->picture());
    EXPECT_TRUE(SamePixels(stored.image(), source.image()));
  }
  auto layer = MakeLayer();
  // With neither part given there is nothing to set, and that counts as a failure.
  EXPECT_FALSE(layer->SetLayerPictures(nullptr, nullptr));
  PlainPicture picture = MakePicture(6, 4, 24, Pattern);
  PlainPicture colour_mask = MakePicture(6, 4, 24, Pattern);
  // When both parts are given, a refused mask doesn't fail the call; only the flags show that it
  // is not there.
  EXPECT_TRUE(layer->SetLayerPictures(picture.get(), colour_mask.get()));  // the template's result
  EXPECT_EQ(layer->ContentFlags(), 1);
  PlainPicture mask = MakePicture(6, 4, 8, Pattern);
  EXPECT_TRUE(layer->SetLayerPictures(nullptr, mask.get()));  // the picture stays
  EXPECT_EQ(layer->ContentFlags(), 3);
}

// The tile is the source cut to the area, and it repeats from the top left of the area. When the
// source is taller than the area, its last rows are used: 80 x 400 on 60 x 300 starts at source
// row 100. Columns are taken from the left.
TEST_F(LayerImagesTest, WatermarkTilesItsSourceOverTheArea) {
  struct Case {
    int source_width, source_height, width, height;
  } cases[] = {{100, 50, 250, 120},
               {80, 400, 60, 300},
               {30, 20, 30, 20},
               // Enough rows to be shared among threads, both the computed and the copied ones,
               // and managed.
               {300, 700, 1800, 2100}};
  // Called for all three channels alike, so turning the source to grey gives back the same level
  // and the expected value needs no colour weights.
  auto level = [](int x, int y) { return uint8_t((x * 131 + y * 71) % 256); };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source_width << " x " << c.source_height << " on "
                                    << c.width << " x " << c.height);
    PlainPicture source = MakePicture(c.source_width, c.source_height, 24,
                                      [&](int x, int y, int) { return level(x, y); });
    std::string path = WriteFile("water.bmp", source.image());
    auto layer = MakeLayer();
    ASSERT_TRUE(layer->LoadWatermark(path, c.width, c.height));
    const PlainPicture stored_picture =
        Stored(memory(), layer->managed_picture(), layer->picture());
    const PlainPicture stored_mask = Stored(memory(), layer->managed_mask(), layer->mask());
    const RasterImage& picture = stored_picture.image();
    const RasterImage& mask = stored_mask.image();
    // These sizes are asserted because the loops below index rows and columns by them.
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    ASSERT_EQ(mask.width, c.width);
    int tile_width = std::min(c.width, c.source_width);
    int tile_height = std::min(c.height, c.source_height);
    for (int i = 0; i < c.height; ++i) {
      // For 100 x 50 on 250 x 120 the tile is the whole source, so row 70 of the area reads source
      // row 20 and column 240 reads column 40.
      int row = c.source_height - tile_height + i % tile_height;
      for (int j = 0; j < c.width; ++j) {
        ASSERT_EQ(picture.Row(i)[j], WatermarkLevel(level(j % tile_width, row))) << j << "," << i;
        // The mask of a watermark is one constant level over the whole area, whatever the source
        // holds.
        ASSERT_EQ(mask.Row(i)[j], 32);
      }
    }
  }
  auto layer = MakeLayer();
  EXPECT_FALSE(layer->LoadWatermark(scratch.File("missing.bmp"), 10, 10));
  EXPECT_FALSE(layer->LoadWatermark(scratch.File("water.xyz"), 10, 10));
  EXPECT_EQ(layer->ContentFlags(), 0);
}

// The inputs lie on both sides of each threshold. A watermark gives 110 up to 160 and 210 from 161
// on. Gold gives 1 with mask 255 up to 128, and 255 with mask 0 from 129 on.
TEST_F(LayerImagesTest, WatermarkAndGoldLevels) {
  const uint8_t levels[] = {0, 128, 129, 160, 161, 255};
  const uint8_t watermark[] = {110, 110, 110, 110, 210, 210};
  const uint8_t gold[] = {1, 1, 255, 255, 255, 255};
  const uint8_t gold_mask[] = {255, 255, 0, 0, 0, 0};
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    PlainPicture source = MakePicture(6, 2, bits, [&](int x, int, int) { return levels[x]; });
    auto layer = MakeLayer();
    ASSERT_TRUE(layer->SetWatermark(source.image()));
    for (int x = 0; x < 6; ++x) {
      // The result is 8-bit for both source depths, so x indexes it directly. Reading the second
      // row also covers the step from row to row, as 6 pixels don't fill a multiple of four bytes.
      EXPECT_EQ(layer->picture().Row(1)[x], watermark[x]) << int(levels[x]);
      EXPECT_EQ(layer->mask().Row(1)[x], 32);
    }
    // A watermark made earlier maps onto itself.
    PlainPicture again = PlainPicture::CopyOf(layer->picture().image());
    // The two output levels lie on their own sides of the threshold, 110 below 161 and 210 above
    // 160, so applying the watermark again changes nothing.
    ASSERT_TRUE(layer->SetWatermark(again.image()));
    EXPECT_TRUE(SamePixels(layer->picture().image(), again.image()));
    ASSERT_TRUE(layer->SetGold(source.image()));
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(layer->picture().Row(0)[x], gold[x]) << int(levels[x]);
      EXPECT_EQ(layer->mask().Row(0)[x], gold_mask[x]) << int(levels[x]);
    }
  }
  auto layer = MakeLayer();
  PlainPicture source = MakePicture(4, 4, 8, Pattern);
  // Only the copied description is altered; source still has its real depth and pixels for the
  // calls that should work.
  RasterImage odd_depth = source.image();
  odd_depth.bits = 16;
  RasterImage no_pixels = source.image();
  no_pixels.pixels = nullptr;
  // Puts a pair in place first, so that the flags of 0 after the refusal show that the old one was
  // released.
  ASSERT_TRUE(layer->SetGold(source.image()));
  EXPECT_FALSE(layer->SetGold(odd_depth));
  EXPECT_EQ(layer->ContentFlags(), 0);  // the old pair is released first
  EXPECT_FALSE(layer->SetWatermark(no_pixels));
  EXPECT_EQ(layer->ContentFlags(), 0);
}

// At 3200000 bytes the 8-bit results are above the limit even at one byte a pixel, so both parts
// become managed.
TEST_F(LayerImagesTest, LargeWatermarkAndGoldAreManaged) {
  PlainPicture source =
      MakePicture(2000, 1600, 8, [](int x, int y, int) { return uint8_t((x + y) % 2 ? 200 : 20); });
  auto layer = MakeLayer();
  ASSERT_TRUE(layer->SetWatermark(source.image()));
  ASSERT_NE(layer->managed_picture(), 0u);
  ASSERT_NE(layer->managed_mask(), 0u);
  PlainPicture picture = Stored(memory(), layer->managed_picture(), layer->picture());
  PlainPicture mask = Stored(memory(), layer->managed_mask(), layer->mask());
  // In the checkered source an odd x + y is light: 1998 + 1599 is odd, so its level 200 becomes
  // 210, and the next pixel, level 20, becomes 110. The last row is checked because it lies
  // furthest from the start of the block.
  EXPECT_EQ(picture.Row(1599)[1998], 210);
  EXPECT_EQ(picture.Row(1599)[1999], 110);
  EXPECT_EQ(mask.Row(800)[1000], 32);
  ASSERT_TRUE(layer->SetGold(source.image()));
  // Gold replaces both parts, so two blocks and not four show that the watermark's pair was freed.
  EXPECT_EQ(Blocks(), 2);
  PlainPicture gold = Stored(memory(), layer->managed_picture(), layer->picture());
  EXPECT_EQ(gold.Row(0)[0], 1);
  EXPECT_EQ(gold.Row(0)[1], 255);
}

// The turn applied is to - from modulo 4: from 1 to 0 is code 3, from 3 to 1 is code 2. Equal
// rotations leave the pixels as they are.
TEST_F(LayerImagesTest, TurnTurnsPlainAndDisplayPicturesByTheDifference) {
  struct Case {
    uint8_t from, to;
    int code;  // the turn expected
  } cases[] = {{0, 1, 1}, {1, 0, 3}, {3, 1, 2}, {2, 3, 1}, {2, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to));
    geometry.rotation = c.from;
    Place({0, 0, 5, 3}, 1.0);
    PlainPicture picture = MakePicture(5, 3, 24, Pattern);
    PlainPicture mask = MakePicture(5, 3, 8, Pattern);
    auto layer = MakeLayer();
    ASSERT_TRUE(layer->SetLayerPictures(picture.get(), mask.get()));
    // Copies are needed because Turn changes the layer's own pictures. For a start rotation other
    // than 0 these are already turned, so they and not the source are the base of the expected
    // result.
    PlainPicture stored = PlainPicture::CopyOf(layer->picture().image());
    PlainPicture stored_mask = PlainPicture::CopyOf(layer->mask().image());
    PlainPicture display = PlainPicture::CopyOf(layer->display_picture().image());
    PlainPicture display_mask = PlainPicture::CopyOf(layer->display_mask().image());
    // The geometry gets the new rotation before Turn is called, and the other tests keep the same
    // order.
    geometry.rotation = c.to;
    layer->Turn(c.from, c.to);
    EXPECT_TRUE(SamePixels(layer->picture().image(), Turned(stored.image(), c.code).image()));
    EXPECT_TRUE(SamePixels(layer->mask().image(), Turned(stored_mask.image(), c.code).image()));
    // The display copies are turned as they stand and not scaled again, so after an odd turn a 5 x
    // 3 copy is 3 x 5.
    EXPECT_TRUE(
        SamePixels(layer->display_picture().image(), Turned(display.image(), c.code).image()));
    EXPECT_TRUE(
        SamePixels(layer->display_mask().image(), Turned(display_mask.image(), c.code).image()));
  }
}

// A plain picture is turned as it is stored, so it always matches the rotation of the moment. That
// is why Turn only has to apply the difference.
TEST_F(LayerImagesTest, NewPicturesOfATurnedLayerAreStoredTurned) {
  geometry.rotation = 1;
  PlainPicture picture = MakePicture(5, 3, 24, Pattern);
  auto layer = MakeLayer();
  ASSERT_TRUE(layer->SetLayerPictures(picture.get(), nullptr));
  EXPECT_TRUE(SamePixels(layer->picture().image(), Turned(picture.image(), 1).image()));
  EXPECT_EQ(layer->PictureSize(), std::pair(3, 5));
}

// A managed block is not turned when the rotation changes, so PictureSize and MaskSize exchange
// the sides themselves for odd codes. No call to Turn is needed here for the sizes to follow.
TEST_F(LayerImagesTest, SizesOfManagedPicturesFollowTheRotation) {
  PlainPicture big = MakePicture(1100, 1000, 8, Pattern);
  PlainPicture big_mask = MakePicture(2048, 1537, 8, Pattern);
  PlainPicture small = MakePicture(30, 20, 24, Pattern);
  auto layer = MakeLayer();
  EXPECT_EQ(layer->PictureSize(), std::nullopt);
  ASSERT_TRUE(layer->SetLayerPictures(big.get(), big_mask.get()));
  for (uint8_t code = 0; code < 4; ++code) {
    SCOPED_TRACE(int(code));
    geometry.rotation = code;
    bool odd = code & 1;
    EXPECT_EQ(layer->PictureSize(), odd ? std::pair(1000, 1100) : std::pair(1100, 1000));
    EXPECT_EQ(layer->MaskSize(), odd ? std::pair(1537, 2048) : std::pair(2048, 1537));
  }
  geometry.rotation = 0;
  ASSERT_TRUE(layer->SetLayerPictures(small.get(), nullptr));
  geometry.rotation = 1;  // a plain picture was turned when the rotation changed
  EXPECT_EQ(layer->PictureSize(), std::pair(30, 20));
  EXPECT_EQ(layer->ContentFlags(), 3);
}

// A managed picture is stored unturned, so it is scaled first and turned afterwards. For odd codes
// the size to scale to is the page size with its sides exchanged: 40 x 30, which turns into 30 x
// 40. The other order would resample different pixels and fail the exact comparison.
TEST_F(LayerImagesTest, OutputCopyOfAManagedPictureIsScaledThenTurned) {
  PlainPicture big = test::MakePhotoLike(1100, 1000, 24);
  auto layer = MakeLayer();
  ASSERT_TRUE(layer->SetLayerPictures(big.get(), nullptr));
  ASSERT_NE(layer->managed_picture(), 0u);
  for (uint8_t code = 1; code < 4; ++code) {
    SCOPED_TRACE(int(code));
    geometry.rotation = code;
    Place({10, 10, 40, 50});  // 30 x 40 on the page
    bool odd = code & 1;
    PlainPicture scaled = PlainPicture::Create(odd ? 40 : 30, odd ? 30 : 40, 24);
    {
      // The inner scope ends the mapping before the lock further down is taken.
      MappedPicture full(memory(), layer->managed_picture());
      ASSERT_TRUE(full);
      ASSERT_TRUE(ScalePicture(layer->scaler(), full.get(), scaled.get()));
    }
    PlainPicture expected = Turned(scaled.image(), code);
    MemoryLock lock(memory());
    PlainPicture copy = layer->OutputCopy(LayerPart::kPicture, &lock);
    // Given back before the cache is built, since BuildOutputCache is called here without a lock
    // of the caller.
    lock.Release();
    ASSERT_EQ(copy.image().width, 30);
    ASSERT_EQ(copy.image().height, 40);
    EXPECT_TRUE(SamePixels(copy.image(), expected.image()));
    ASSERT_TRUE(layer->BuildOutputCache());
    // The cached picture points into memory of the manager and not to a copy, so the lock has to
    // be held for as long as it is read.
    MemoryLock cache_lock(memory());
    auto cached = layer->CachedPicture(cache_lock);
    ASSERT_TRUE(cached);
    EXPECT_TRUE(SamePixels(*cached, expected.image()));
  }
}

// Fixes the layout of the cache block: a byte of content flags, 24 bytes for each part, a rotation
// byte, then the pixels. With a picture alone the rotation is at offset 25 and the pixels start at
// 26; with a mask as well they are at 49 and 50.
TEST_F(LayerImagesTest, OutputCacheLayoutAndReuseForEveryRotation) {
  PlainPicture big = MakePicture(1100, 1000, 8, Pattern);
  PlainPicture mask = MakePicture(40, 30, 8, Pattern);
  for (bool with_mask : {false, true}) {
    for (uint8_t code = 0; code < 4; ++code) {
      SCOPED_TRACE(testing::Message() << "rotation " << int(code) << " mask " << with_mask);
      geometry.rotation = 0;
      Place({-5, 0, 25, 20});
      auto layer = MakeLayer();
      ASSERT_TRUE(layer->SetLayerPictures(big.get(), with_mask ? mask.get() : nullptr));
      geometry.rotation = code;
      layer->Turn(0, code);
      ASSERT_TRUE(layer->BuildOutputCache());
      uint32_t cache = layer->output_cache();
      ASSERT_NE(cache, 0u);
      {
        MemoryLock lock(memory());
        const uint8_t* block = lock.Address(cache);
        ASSERT_NE(block, nullptr);
        size_t headers = with_mask ? 2 : 1;
        EXPECT_EQ(block[0], with_mask ? 3 : 1);
        EXPECT_EQ(block[1 + 24 * headers], code);
        auto picture = layer->CachedPicture(lock);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 30);
        EXPECT_EQ(picture->height, 20);
        EXPECT_EQ(picture->bits, 8);
        EXPECT_EQ(picture->pixels, block + 2 + 24 * headers);
        auto cached_mask = layer->CachedMask(lock);
        EXPECT_EQ(cached_mask.has_value(), with_mask);
        if (with_mask) {
          EXPECT_EQ(cached_mask->width, 30);
          // The mask's pixels follow the picture's directly, with no gap between them.
          EXPECT_EQ(cached_mask->pixels, picture->pixels + picture->ByteSize());
        }
        MemoryLock* held = &lock;
        PlainPicture copy = layer->OutputCopy(LayerPart::kPicture, held);
        EXPECT_TRUE(SamePixels(*picture, copy.image()));
      }
      ASSERT_TRUE(layer->BuildOutputCache());
      EXPECT_EQ(layer->output_cache(), cache);  // nothing changed: no work
      // One more column on the page is enough to make the cache outdated, and the new block has
      // another handle.
      Place({-5, 0, 26, 20});
      ASSERT_TRUE(layer->BuildOutputCache());
      EXPECT_NE(layer->output_cache(), cache);
      cache = layer->output_cache();
      // The page stays the same here, so it is the rotation alone that must cause the rebuild.
      geometry.rotation = (code + 1) % 4;
      layer->Turn(code, geometry.rotation);
      ASSERT_TRUE(layer->BuildOutputCache());
      EXPECT_NE(layer->output_cache(), cache);
      // After two rebuilds only the newest cache may still be alive.
      EXPECT_EQ(Blocks(), HeldBlocks(*layer));
    }
  }
}

// Page and rotation are the same before and after, so nothing in the geometry would show that
// earlier output is out of date. Replacing the picture has to drop it.
TEST_F(LayerImagesTest, ReplacingAPictureDropsTheOutputCache) {
  Place({0, 0, 8, 6});
  PlainPicture first = MakePicture(8, 6, 24, Pattern);
  PlainPicture second = MakePicture(8, 6, 24, [](int, int, int) { return 9; });
  auto layer = MakeLayer();
  ASSERT_TRUE(layer->SetLayerPictures(first.get(), nullptr));
  ASSERT_TRUE(layer->BuildOutputCache());
  ASSERT_TRUE(layer->SetLayerPictures(second.get(), nullptr));
  EXPECT_EQ(layer->output_cache(), 0u);
  ASSERT_TRUE(layer->BuildOutputCache());
  MemoryLock lock(memory());
  auto cached = layer->CachedPicture(lock);
  ASSERT_TRUE(cached);
  // The last byte of the last row, 8 x 3 - 1 = 23, which shows that the new pixels reach the end.
  EXPECT_EQ(cached->Row(5)[23], 9);
}

// A part already at output size and unturned is read where it lies; every other part is copied
// into the block. Either way the cache holds what a fresh output copy holds.
TEST_F(LayerImagesTest, OutputCacheReadsPartsAtOutputSizeInPlace) {
  // The managed case at page size takes 3100 x 340 x 3 = 3162000 bytes, just above the limit. A
  // plain 30 x 40 picture at rotation 1 is already stored as 40 x 30 and can be read in place. A
  // managed one is stored unturned, so it has to be copied even when its turned size would fit.
  struct Case {
    const char* name;
    int32_t width, height;  // of the picture; the mask is 40 x 30
    Rect page;
    uint8_t rotation;
    bool picture_in_place, mask_in_place;
  };
  const Case cases[] = {
      {"both at page size", 40, 30, {0, 0, 40, 30}, 0, true, true},
      {"managed at page size", 3100, 340, {0, 0, 3100, 340}, 0, true, false},
      {"picture scaled", 41, 30, {0, 0, 40, 30}, 0, false, true},
      {"plain turned to the page size", 30, 40, {0, 0, 40, 30}, 1, true, false},
      {"managed needs its turn", 340, 3100, {0, 0, 3100, 340}, 1, false, false},
  };
  PlainPicture mask = MakePicture(40, 30, 8, Pattern);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainPicture picture = MakePicture(c.width, c.height, 24, Pattern);
    geometry.rotation = 0;
    Place(c.page);
    auto layer = MakeLayer();
    ASSERT_TRUE(layer->SetLayerPictures(picture.get(), mask.get()));
    geometry.rotation = c.rotation;
    layer->Turn(0, c.rotation);
    ASSERT_TRUE(layer->BuildOutputCache());
    // When both parts can be read in place there is nothing to put in a block, so a successful
    // build leaves the handle at 0. Callers can't take 0 as a failure.
    EXPECT_EQ(layer->output_cache() == 0, c.picture_in_place && c.mask_in_place);
    EXPECT_EQ(Blocks(), HeldBlocks(*layer));
    MemoryLock lock(memory());
    for (bool is_mask : {false, true}) {
      auto cached = is_mask ? layer->CachedMask(lock) : layer->CachedPicture(lock);
      ASSERT_TRUE(cached);
      const bool in_place = is_mask ? c.mask_in_place : c.picture_in_place;
      const uint32_t managed = is_mask ? layer->managed_mask() : layer->managed_picture();
      // The pixels of a managed part begin after the header of its block; those of a plain part
      // are the layer's own picture.
      const uint8_t* own = managed != 0 ? lock.Address(managed) + kRasterBlockHeader
                           : is_mask    ? layer->mask().image().pixels
                                        : layer->picture().image().pixels;
      // Compares addresses, not contents, because a copy with the same pixels would otherwise look
      // the same as reading in place.
      EXPECT_EQ(cached->pixels == own, in_place) << (is_mask ? "mask" : "picture");
      PlainPicture copy =
          layer->OutputCopy(is_mask ? LayerPart::kMask : LayerPart::kPicture, &lock);
      EXPECT_TRUE(SamePixels(*cached, copy.image())) << (is_mask ? "mask" : "picture");
    }
    // Ends the pointers obtained above, before the rebuild that may replace what they point to.
    lock.Release();
    // A page of another size is no longer the part's size: the cache is built anew.
    Place({c.page.left, c.page.top, c.page.right + 2, c.page.bottom});
    ASSERT_TRUE(layer->BuildOutputCache());
    MemoryLock again(memory());
    auto cached = layer->CachedPicture(again);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->width, Width64(c.page) + 2);
  }
}

// All four combinations of cache and caller's lock must give the same page, pixel for pixel. The
// rectangle starts 5 pixels left of the page, so clipping is part of the result.
TEST_F(LayerImagesTest, ComposeUsesTheCacheOrFreshCopiesWithOrWithoutTheCallersLock) {
  PlainPicture big = test::MakePhotoLike(1100, 1000, 24);
  PlainPicture mask = MakePicture(30, 20, 8, Pattern);
  Place({-5, 10, 25, 30});  // partly off the page's left edge
  PlainPicture white = MakePicture(40, 25, 24, [](int, int, int) { return 255; });
  PlainPicture expected;
  for (bool cache : {false, true}) {
    for (bool callers_lock : {false, true}) {
      SCOPED_TRACE(testing::Message() << "cache " << cache << " caller's lock " << callers_lock);
      auto layer = MakeLayer();
      ASSERT_TRUE(layer->SetLayerPictures(big.get(), mask.get()));
      if (cache) {
        ASSERT_TRUE(layer->BuildOutputCache());
      }
      // Worked out once, in the first pass, from separate output copies and a direct call of
      // LayOver. The later passes are held to this same page.
      if (expected.empty()) {
        expected = PlainPicture::CopyOf(white.image());
        MemoryLock lock(memory());
        PlainPicture picture = layer->OutputCopy(LayerPart::kPicture, &lock);
        PlainPicture mask_copy = layer->OutputCopy(LayerPart::kMask, &lock);
        ASSERT_TRUE(LayOver(picture.get(), mask_copy.get(), geometry.page, expected.image()));
      }
      PlainPicture page = PlainPicture::CopyOf(white.image());
      if (callers_lock) {
        MemoryLock lock(memory());
        ASSERT_TRUE(layer->ComposeLayerOnPage(page.image(), &lock));
        // Composing must leave the caller's lock held, since the caller may still be using
        // addresses it got through it.
        EXPECT_TRUE(qkmem::IsLocked(memory().instance()));
      } else {
        ASSERT_TRUE(layer->ComposeLayerOnPage(page.image(), nullptr));
      }
      // Checked after both ways: the caller's lock has ended with its scope, and a lock the layer
      // took for itself must be gone too.
      EXPECT_FALSE(qkmem::IsLocked(memory().instance()));
      EXPECT_TRUE(SamePixels(page.image(), expected.image()));
    }
  }
}

TEST_F(LayerImagesTest, ComposeChecksItsPageAndRectangle) {
  PlainPicture picture = MakePicture(6, 4, 8, Pattern);
  PlainPicture mask = MakePicture(6, 4, 8, Pattern);
  auto layer = MakeLayer();
  ASSERT_TRUE(layer->SetLayerPictures(picture.get(), mask.get()));
  PlainPicture colour = MakePicture(10, 8, 24, [](int, int, int) { return 1; });
  PlainPicture grey = MakePicture(10, 8, 8, [](int, int, int) { return 1; });

  Place({2, 3, 8, 7});
  // The rectangle is 6 x 4, so its first pixel falls on page (2, 3) and its last on (7, 6). The
  // checks below use these two corners and the rows just outside them.
  PlainPicture picture_copy = layer->OutputCopy(LayerPart::kPicture, nullptr);
  PlainPicture mask_copy = layer->OutputCopy(LayerPart::kMask, nullptr);
  ASSERT_TRUE(layer->ComposePictureOnPage(colour.image(), nullptr));
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(colour.Row(3)[2 * 3 + c], picture_copy.Row(0)[0]);  // grey expanded
    EXPECT_EQ(colour.Row(6)[7 * 3 + c], picture_copy.Row(3)[5]);
    EXPECT_EQ(colour.Row(2)[2 * 3 + c], 1);
  }
  ASSERT_TRUE(layer->ComposeMaskOnPage(grey.image(), nullptr));
  EXPECT_EQ(grey.Row(6)[7], mask_copy.Row(3)[5]);
  EXPECT_EQ(grey.Row(7)[7], 1);
  EXPECT_EQ(layer->ComposeMaskOnPage(colour.image(), nullptr).message(),
            "the page is not an 8-bit picture");
  EXPECT_EQ(layer->ComposePictureOnPage(grey.image(), nullptr).message(),
            "the page is not a 24-bit picture");
  EXPECT_FALSE(layer->ComposeLayerOnPage(grey.image(), nullptr));

  PlainPicture before = PlainPicture::CopyOf(colour.image());
  // On the 10 x 8 page the first three rectangles only touch an edge from outside; that succeeds
  // and draws nothing. A rectangle without width or with its sides reversed is an error. The page
  // must stay unchanged either way.
  struct Case {
    Rect rect;
    bool result;
  } cases[] = {{{10, 0, 16, 4}, true},
               {{-6, 0, 0, 4}, true},
               {{0, 8, 6, 12}, true},
               {{3, 3, 3, 7}, false},
               {{5, 7, 2, 3}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top);
    Place(c.rect);
    EXPECT_EQ(layer->ComposeLayerOnPage(colour.image(), nullptr).ok(), c.result);
    EXPECT_TRUE(SamePixels(colour.image(), before.image()));
  }
}

// Visibility bit 1 shows the picture and bit 2 the mask. With both shown and both present, the
// picture is blended onto the view through the mask. A part shown alone is drawn as it is, the
// mask as grey, and a part that is missing is simply left out.
TEST_F(LayerImagesTest, DrawLayerOnViewByVisibility) {
  // Flat parts stay flat through any resampler, so the drawn values are known.
  PlainPicture picture =
      MakePicture(8, 6, 24, [](int, int, int c) { return uint8_t(10 + 10 * c); });
  PlainPicture mask = MakePicture(8, 6, 8, [](int, int, int) { return 128; });
  Place({4, 2, 12, 8}, 0.5);  // view (2, 1, 6, 4)
  const std::array<uint8_t, 3> kPicture = {10, 20, 30}, kMask = {128, 128, 128},
                               kWhite = {255, 255, 255};
  // The white view is the ground and the picture's three levels lie over it with the mask's weight
  // of 128.
  const std::array<uint8_t, 3> kBlend = {BlendLevel(255, 10, 128), BlendLevel(255, 20, 128),
                                         BlendLevel(255, 30, 128)};
  struct Case {
    bool picture, mask;
    uint8_t visibility;
    std::array<uint8_t, 3> inside;
  } cases[] = {
      {true, true, 3, kBlend}, {true, true, 1, kPicture},  {true, true, 2, kMask},
      {true, true, 0, kWhite}, {true, false, 3, kPicture}, {true, false, 2, kWhite},
      {false, true, 3, kMask}, {false, true, 1, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "picture " << c.picture << " mask " << c.mask
                                    << " visibility " << int(c.visibility));
    auto layer = MakeLayer();
    ASSERT_TRUE(layer->SetLayerPictures(c.picture ? picture.get() : nullptr,
                                        c.mask ? mask.get() : nullptr));
    PlainPicture view = MakePicture(8, 6, 24, [](int, int, int) { return 255; });
    EXPECT_TRUE(layer->DrawLayerOnView(view.image(), c.visibility));
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Right and bottom edges are outside the rectangle, so the view (2, 1, 6, 4) covers 4 x 3
        // pixels.
        bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_EQ(view.Row(y)[x * 3 + ch], inside ? c.inside[ch] : 255) << x << "," << y;
      }
    }
  }
  auto layer = MakeLayer();
  ASSERT_TRUE(layer->SetLayerPictures(picture.get(), mask.get()));
  PlainPicture view = MakePicture(8, 6, 24, [](int, int, int) { return 255; });
  PlainPicture before = PlainPicture::CopyOf(view.image());
  PlainPicture grey_view = PlainPicture::Create(8, 6, 8);
  EXPECT_FALSE(layer->DrawLayerOnView(grey_view.image(), 3));
  // The view is now 5 wide and the copies are still 4 wide. Drawing is refused until they are made
  // again, so a change of view must be followed by RemakeDisplayCopies.
  geometry.view.right += 1;  // display copies no longer match the view rectangle
  EXPECT_FALSE(layer->DrawLayerOnView(view.image(), 3));
  layer->RemakeDisplayCopies();
  // Showing nothing is a success, which differs from the refusals around it. None of these calls
  // may touch the view, as the last comparison checks.
  EXPECT_TRUE(layer->DrawLayerOnView(view.image(), 0));
  geometry.zoom_set = false;
  EXPECT_FALSE(layer->DrawLayerOnView(view.image(), 3));
  EXPECT_TRUE(SamePixels(view.image(), before.image()));
}

// A managed block is shared by counting references, while plain pictures are copied, so a snapshot
// stays whole when the layer takes other pictures.
TEST_F(LayerImagesTest, SnapshotsShareManagedBlocksAndCopyPlainPictures) {
  Place({0, 0, 40, 30}, 0.5);
  PlainPicture big = MakePicture(1100, 1000, 8, Pattern);
  PlainPicture mask = MakePicture(40, 30, 8, Pattern);
  PlainPicture other = MakePicture(20, 10, 24, Pattern);
  uint32_t instance = memory().instance();
  {
    auto layer = MakeLayer();
    ASSERT_TRUE(layer->SetLayerPictures(big.get(), mask.get()));
    uint32_t block = layer->managed_picture();
    PictureSnapshot snapshot = layer->TakeSnapshot();
    EXPECT_TRUE(snapshot.complete);
    EXPECT_EQ(snapshot.managed_picture.get(), block);
    EXPECT_EQ(qkmem::References(instance, block), 2);
    EXPECT_TRUE(SamePixels(snapshot.mask.image(), mask.image()));

    // The old mask goes even though the new one is refused, so only the picture's flag is left.
    // The count of 1 is the reference the snapshot holds, and it alone keeps the old block alive.
    ASSERT_TRUE(layer->SetLayerPictures(other.get(), other.get()));  // the colour mask is refused
    EXPECT_EQ(layer->ContentFlags(), 1);
    EXPECT_EQ(qkmem::References(instance, block), 1);

    // Restoring adds a reference for the layer and doesn't use up the snapshot, which can be
    // restored again until it is released. The reduced and display copies are rebuilt from the
    // restored parts.
    layer->RestoreSnapshot(snapshot);
    EXPECT_EQ(layer->managed_picture(), block);
    EXPECT_EQ(qkmem::References(instance, block), 2);
    EXPECT_TRUE(SamePixels(layer->mask().image(), mask.image()));
    EXPECT_EQ(layer->picture().image().width, 1024);  // reduced copy made again
    EXPECT_EQ(layer->display_picture().image().width, 20);
    EXPECT_EQ(layer->display_mask().image().width, 20);

    layer->ReleaseSnapshot(snapshot);
    EXPECT_EQ(snapshot.managed_picture.get(), 0u);
    EXPECT_TRUE(snapshot.mask.empty());
    EXPECT_EQ(qkmem::References(instance, block), 1);
    ASSERT_TRUE(layer->BuildOutputCache());
    // One block for the big picture and one for the output cache; the small mask is plain and
    // needs none.
    EXPECT_EQ(Blocks(), 2);
  }
  EXPECT_EQ(Blocks(), 0);  // the layer frees every block it holds
}

// Each allocation or lock in turn fails; the layer must stay consistent, keep its locks paired
// and leak no block, and work again once the failures stop.
TEST_F(LayerImagesTest, FailuresLeaveTheLayerConsistent) {
  // The page of 40 x 30 gives a view of 20 x 15, the size any display copy that was made must fit.
  Place({0, 0, 40, 30}, 0.5);
  PlainPicture big = MakePicture(3100, 340, 8, Pattern);  // just managed, cheap to reduce
  PlainPicture mask = MakePicture(40, 30, 8, Pattern);
  PlainPicture page = PlainPicture::Create(50, 40, 24);
  struct Schedule {
    const char* name;
    // A reference to the shared schedule that the allocators and locks consult, so it must be
    // cleared before the checks below use them.
    FailureSchedule& schedule;
  } schedules[] = {
      {"plain allocation", PlainAllocationFailures()},
      {"managed allocation", qkmem::AllocationFailures()},
      {"lock", qkmem::LockFailures()},
  };
  for (const Schedule& s : schedules) {
    bool reached = true;
    // Each pass lets one more operation through before the failure, so every point that can fail
    // is hit in turn. The loop ends by itself when the whole sequence runs without reaching the
    // failure.
    for (int skip = 0; reached; ++skip) {
      SCOPED_TRACE(testing::Message() << s.name << " failing after " << skip);
      geometry.rotation = 0;
      auto layer = MakeLayer();
      auto watermark = MakeLayer();
      // Set after both layers are made, so the failure falls in the sequence below. The results
      // there are ignored on purpose, because any of those steps may be the one that fails.
      s.schedule.Set(skip, 1);
      (void)layer->SetLayerPictures(big.get(), mask.get());
      geometry.rotation = 1;
      layer->Turn(0, 1);
      (void)layer->BuildOutputCache();
      (void)layer->ComposeLayerOnPage(page.image(), nullptr);
      PictureSnapshot snapshot = layer->TakeSnapshot();
      layer->RestoreSnapshot(snapshot);
      layer->ReleaseSnapshot(snapshot);
      (void)watermark->SetWatermark(mask.image());
      // A failure still pending was never reached: later skips reach nothing either.
      reached = !s.schedule.Next();
      s.schedule.Clear();

      ASSERT_EQ(Faults(), 0);
      EXPECT_FALSE(qkmem::IsLocked(memory().instance()));
      // Holds whichever step failed: each live block must belong to one of the two layers.
      EXPECT_EQ(Blocks(), HeldBlocks(*layer) + HeldBlocks(*watermark));
      EXPECT_EQ(layer->PictureSize().has_value(), (layer->ContentFlags() & 1) != 0);
      for (const PlainPicture* display : {&layer->display_picture(), &layer->display_mask()}) {
        // A display copy may be missing after a failure, but one that exists must have the width
        // of the view; an outdated one must not remain.
        if (!display->empty()) {
          EXPECT_EQ(display->image().width, geometry.view.Width());
        }
      }
      // A watermark sets picture and mask together, so a failure must leave both or neither.
      int pair = watermark->ContentFlags();
      EXPECT_TRUE(pair == 0 || pair == 3) << pair;
      // Shows that the layer recovers: the rotation is still 1, so the 40 x 30 parts are stored as
      // 30 x 40 and don't fit the page. The cache therefore needs a block, the only one this layer
      // holds.
      ASSERT_TRUE(layer->SetLayerPictures(mask.get(), mask.get()));
      ASSERT_TRUE(layer->BuildOutputCache());
      EXPECT_EQ(Blocks(), 1 + HeldBlocks(*watermark));
      EXPECT_FALSE(layer->display_picture().empty());
      // Stops the loop if the failure were reached on every pass, which would otherwise never end.
      ASSERT_LT(skip, 200);
    }
  }
}

}  // namespace
}  // namespace lumo
