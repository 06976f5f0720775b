/*
 * Pins down how the end of a file name selects a picture format and which dimensions are accepted.
 * The first test runs a table of names through PictureTypeFromName, and the second probes
 * CheckPictureSize on both sides of its limits. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "imaging/picture_codec.h"

namespace lumo {
namespace {

// Only the end of the name counts, in upper or lower case, so x.bmp.txt is unknown although it
// contains .bmp.
TEST(PictureTypeTest, NameEndingsInTableOrder) {
  struct Case {
    const char* name;
    PictureType type;
  } cases[] = {
      {"PHOTO.JPEG", PictureType::kJpeg},
      {"photo.jpg", PictureType::kJpeg},
      {"x.wbmp", PictureType::kWbmp},
      {"x.bmp", PictureType::kBmp},
      {"x.tiff", PictureType::kTiff},
      {"x.TIF", PictureType::kTiff},
      {"jp2", PictureType::kJpeg2000},
      {"x.j2k", PictureType::kJpeg2000},
      {"x.jpe", PictureType::kUnknown},
      {"x.gif", PictureType::kGif},
      {"x.png", PictureType::kPng},
      {"x.mng", PictureType::kMng},
      {"x.jng", PictureType::kMng},
      {"x.ico", PictureType::kIco},
      {"x.tga", PictureType::kTga},
      {"x.pcx", PictureType::kPcx},
      {"x.wmf", PictureType::kWmf},
      {"x.emf", PictureType::kWmf},
      {"x.jbg", PictureType::kJbig},
      {"x.jpc", PictureType::kJpeg2000Stream},
      {"x.j2c", PictureType::kJpeg2000Stream},
      {"x.pgx", PictureType::kPgx},
      {"x.ras", PictureType::kSunRaster},
      {"x.pnm", PictureType::kPnm},
      {"x.pgm", PictureType::kPnm},
      {"x.ppm", PictureType::kPnm},
      {"photojpg", PictureType::kJpeg},  // no dot needed
      {"mp", PictureType::kUnknown},     // shorter than every pattern
      {"", PictureType::kUnknown},
      {"x.bmp.txt", PictureType::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PictureTypeFromName(c.name), c.type);
  }
  EXPECT_EQ(PictureTypeFromName(static_cast<const char*>(nullptr)), PictureType::kUnknown);
}

TEST(PictureSizeLimitTest, RefusesBeforeAnythingIsAllocated) {
  // A side may reach 65535 but not 65536, however few bytes the picture needs.
  EXPECT_TRUE(CheckPictureSize(65535, 1, 24));
  EXPECT_FALSE(CheckPictureSize(65536, 1, 24));
  EXPECT_FALSE(CheckPictureSize(1, 70000, 8));
  EXPECT_FALSE(CheckPictureSize(0, 10, 8));
  // 18918 * 18918 * 3 is 1073672172 bytes, below the 1073741824 of 1 GiB; one pixel more each way
  // gives 1073785683.
  EXPECT_TRUE(CheckPictureSize(18918, 18918, 24));  // just under 1 GiB at three bytes
  EXPECT_FALSE(CheckPictureSize(18919, 18919, 24));
  EXPECT_FALSE(CheckPictureSize(18918, 18918, 32));  // four bytes with alpha
}

}  // namespace
}  // namespace lumo
