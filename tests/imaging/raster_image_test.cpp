/*
 * Checks how pictures are laid out, stored and converted: strides, the limit for plain storage,
 * the grey rule, both kinds of picture storage and the conversion of single rows. Plain pictures
 * give direct access to their rows, while managed ones are handles that have to be mapped first.
 * Failures are injected through shared counters, set just before the call under test and cleared
 * at the end of the test so that they do not reach later ones.
 */
#include <gtest/gtest.h>

#include "imaging/raster_image.h"
#include "platform/failure_injection.h"
#include "platform/qk_memory.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

TEST(StrideTest, RowsArePaddedToFourBytesAndThePageCanvasToTwo) {
  struct Case {
    int32_t width;
    int bits;
    int32_t stride;
  } cases[] = {
      {1, 8, 4},       {1, 24, 4},       {3, 8, 4},  {4, 8, 4},  {5, 8, 8},   {2, 24, 8},
      {612, 24, 1836}, {2434, 24, 7304}, {0, 24, 0}, {-1, 8, 0}, {10, 16, 0},
  };
  // 2434 * 3 = 7302 is padded to 7304 for a picture but stays 7302 on the page canvas, being even
  // already. Widths 0 and -1 and the 16-bit depth give a stride of 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.bits);
    EXPECT_EQ(StrideFor(c.width, c.bits), c.stride);
  }
  EXPECT_EQ(PageCanvasStride(2434), 7302);
  EXPECT_EQ(PageCanvasStride(1632), 4896);
  EXPECT_EQ(PageCanvasStride(1), 4);
}

TEST(StorageTest, PlainUpToExactly3145728Bytes) {
  EXPECT_TRUE(FitsPlain(1024, 1024, 24));
  EXPECT_FALSE(FitsPlain(1024, 1025, 24));
  EXPECT_TRUE(FitsPlain(2048, 1536, 8));
  EXPECT_FALSE(FitsPlain(2048, 1537, 8));
  // The size is 196608 * 65535 = 12884705280 bytes; cut to a signed 32-bit number it would be
  // -196608 and seem to fit.
  EXPECT_FALSE(FitsPlain(65535, 65535, 24));  // no overflow
}

TEST(GreyRuleTest, IntegerDivisionOfTheWeightedSum) {
  struct Case {
    // The rule is (3r + 6g + b) / 10 rounded down: red 9 gives 27 / 10 = 2, blue 9 gives 0. The
    // weights add up to 10, so equal channels keep their value.
    uint8_t r, g, b, grey;
  } cases[] = {{255, 255, 255, 255}, {1, 1, 1, 1}, {0, 0, 9, 0}, {9, 0, 0, 2}, {0, 2, 0, 1}};
  // GreyOf takes blue first, the reverse of the order in the table.
  for (const Case& c : cases) EXPECT_EQ(GreyOf(c.b, c.g, c.r), c.grey);
  // The double-precision form the rule allows gives the same for every input.
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; ++b)
        ASSERT_EQ(GreyOf(uint8_t(b), uint8_t(g), uint8_t(r)), int((3 * r + 6 * g + b) * 0.1));
}

TEST(PlainPictureTest, CreatesZeroFilledPaddedPictures) {
  PlainPicture p = PlainPicture::Create(5, 3, 24);
  ASSERT_TRUE(p);
  EXPECT_EQ(p.image().stride, 16);
  EXPECT_EQ(p.image().planes, 1);
  EXPECT_EQ(p.image().kind, 0);
  for (size_t i = 0; i < p.image().ByteSize(); ++i) ASSERT_EQ(p.image().pixels[i], 0);
  // A refused size or depth yields an object that tests false.
  EXPECT_FALSE(PlainPicture::Create(0, 3, 24));
  EXPECT_FALSE(PlainPicture::Create(3, 3, 32));
}

TEST(PlainPictureTest, CopyTakesHeaderAndPadding) {
  PlainPicture p =
      test::MakePicture(3, 2, 8, [](int x, int y, int) { return uint8_t(x + 10 * y); });
  p.Row(0)[3] = 99;  // padding travels with whole-block copies
  PlainPicture q = PlainPicture::CopyOf(p.image());
  ASSERT_TRUE(q);
  EXPECT_TRUE(q.image().SameLayout(p.image()));
  // Comparing whole blocks includes the padding byte set to 99, which a comparison of pixels would
  // miss.
  EXPECT_EQ(std::memcmp(q.image().pixels, p.image().pixels, p.image().ByteSize()), 0);
}

TEST(PlainPictureTest, AllocationFailureLeavesNothing) {
  // Lets no allocation through and then refuses one, so the first Create fails and the second
  // succeeds.
  PlainAllocationFailures().Set(0, 1);
  EXPECT_FALSE(PlainPicture::Create(4, 4, 8));
  EXPECT_TRUE(PlainPicture::Create(4, 4, 8));
  PlainAllocationFailures().Clear();
}

class ManagedPictureTest : public test::MemoryTest {};

TEST_F(ManagedPictureTest, BlockHoldsTheHeaderThenTheRows) {
  // The rows need 3076 * 1024 = 3149824 bytes, just more than the 3145728 that plain storage
  // accepts.
  ManagedBlock handle = CreateManagedPicture(memory(), 1025, 1024, 24);
  ASSERT_TRUE(handle);
  {
    MappedPicture mapped(memory(), handle.get());
    ASSERT_TRUE(mapped);
    const RasterImage& image = mapped.image();
    EXPECT_EQ(image.width, 1025);
    EXPECT_EQ(image.height, 1024);
    EXPECT_EQ(image.stride, 3076);
    EXPECT_EQ(image.bits, 24);
    EXPECT_EQ(image.planes, 1);
    const uint8_t* block = image.pixels - kRasterBlockHeader;
    EXPECT_EQ(block[20] | block[21] | block[22] | block[23], 0);  // the pixel slot stays 0
    // This is the last byte of the last pixel, 1024 * 3 + 2 = 3074. The second mapping must find
    // it, so the contents have to survive unmapping.
    image.Row(1023)[3074] = 5;
  }
  {
    MappedPicture again(memory(), handle.get());
    EXPECT_EQ(again.image().Row(1023)[3074], 5);
  }
}

TEST_F(ManagedPictureTest, FailuresLeaveNoBlockAndNoLock) {
  uint32_t instance = memory().instance();
  qkmem::AllocationFailures().Set(0, 1);
  EXPECT_FALSE(CreateManagedPicture(memory(), 2000, 2000, 24));
  // Now the allocation succeeds and the lock is refused, so creation has to free the block again;
  // the live count shows whether it did.
  qkmem::LockFailures().Set(0, 1);
  EXPECT_FALSE(CreateManagedPicture(memory(), 2000, 2000, 24));
  EXPECT_EQ(qkmem::LiveBlocks(instance), 0);

  ManagedBlock handle = CreateManagedPicture(memory(), 10, 10, 8);
  // Here the block exists and only its mapping fails, which must not leave the memory locked.
  qkmem::LockFailures().Set(0, 1);
  {
    MappedPicture mapped(memory(), handle.get());
    EXPECT_FALSE(mapped);
  }
  EXPECT_FALSE(qkmem::IsLocked(instance));
  EXPECT_FALSE(MappedPicture(memory(), 0));
  handle.reset();
  qkmem::AllocationFailures().Clear();
  qkmem::LockFailures().Clear();
}

// A handle whose block is gone maps to nothing, and no later block takes its number.
TEST_F(ManagedPictureTest, AStaleHandleMapsToNothing) {
  ManagedBlock block = CreateManagedPicture(memory(), 16, 8, 24);
  const uint32_t stale = block.get();
  ASSERT_NE(stale, 0u);
  block.reset();
  ManagedBlock fresh_block = CreateManagedPicture(memory(), 16, 8, 24);
  const uint32_t fresh = fresh_block.get();
  ASSERT_NE(fresh, 0u);
  EXPECT_NE(fresh, stale);
  {
    MappedPicture mapped(memory(), stale);
    EXPECT_FALSE(mapped);
    EXPECT_EQ(mapped.get(), nullptr);
  }
  EXPECT_TRUE(MappedPicture(memory(), fresh));
  // The one lookup is reported; nothing tried to flush the stale block afterwards.
  EXPECT_EQ(qkmem::FaultsOf(memory().instance()).unknown_handle, 1);
  // Mapping the fresh handle adds no fault, so the stale lookup remains the only one.
  EXPECT_EQ(qkmem::FaultsOf(memory().instance()).total(), 1);
  EXPECT_FALSE(qkmem::IsLocked(memory().instance()));
  fresh_block.reset();
  EXPECT_EQ(qkmem::LiveBlocks(memory().instance()), 0);
  // The fault was the point of the test.
  memory_.reset();
}

TEST(ConvertRowTest, EachStoredFormatToBothTargets) {
  Palette palette;
  palette.count = 2;
  // Stored blue, green, red. Pure red has the grey value 765 / 10 = 76 and pure blue 255 / 10 =
  // 25, as the palette case expects.
  uint8_t red[3] = {0, 0, 255}, blue[3] = {255, 0, 0};
  std::memcpy(palette.bgr[0], red, 3);
  std::memcpy(palette.bgr[1], blue, 3);

  struct Case {
    const char* name;
    SourceFormat format;
    std::vector<uint8_t> source;
    std::vector<uint8_t> colour;  // two pixels, blue green red
    // The alpha byte where the format has one, otherwise the grey value: {1, 2, 3} gives (9 + 12 +
    // 1) / 10 = 2.
    std::vector<uint8_t> mask;
  } cases[] = {
      {"grey", SourceFormat::kGrey8, {7, 200}, {7, 7, 7, 200, 200, 200}, {7, 200}},
      {"palette", SourceFormat::kPalette8, {0, 1}, {0, 0, 255, 255, 0, 0}, {76, 25}},
      {"bgr", SourceFormat::kBgr24, {1, 2, 3, 9, 0, 0}, {1, 2, 3, 9, 0, 0}, {2, 0}},
      {"rgb", SourceFormat::kRgb24, {3, 2, 1, 0, 0, 9}, {1, 2, 3, 9, 0, 0}, {2, 0}},
      {"bgra", SourceFormat::kBgra32, {1, 2, 3, 40, 4, 5, 6, 250}, {1, 2, 3, 4, 5, 6}, {40, 250}},
      {"rgba", SourceFormat::kRgba32, {3, 2, 1, 40, 6, 5, 4, 250}, {1, 2, 3, 4, 5, 6}, {40, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> colour(6), mask(2);
    ConvertRow(c.format, c.source.data(), &palette, 2, 24, colour.data());
    ConvertRow(c.format, c.source.data(), &palette, 2, 8, mask.data());
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(mask, c.mask);
  }
}

}  // namespace
}  // namespace lumo
