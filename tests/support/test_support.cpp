/*
 * Builds and checks the pictures, memory managers and scratch folders that the tests share.
 * MemoryTest creates a manager before each test and, while it still exists, turns its logged
 * faults and leftover locks into test failures. MakePhotoLike fills its picture through
 * MakePicture, and SamePixels rests on MaxDifference. The other helpers return a gtest result that
 * describes the first mismatch, or report on the build and the heap.
 */
#include "tests/support/test_support.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/qk_memory.h"

namespace lumo::test {

void MemoryTest::SetUp() {
  memory_ = MemoryManager::Create("/nonexistent/Nalo2Temporary.tmp");
  // A fatal failure here skips the test body but not TearDown, which therefore tests memory_
  // before using it.
  ASSERT_NE(memory_, nullptr);
}

int MemoryTest::Faults() const {
  return qkmem::FaultsOf(memory_->instance()).total();
}

void MemoryTest::TearDown() {
  if (!memory_) return;
  // Faults and locks are read before the reset, since instance() is reached through the manager.
  auto faults = qkmem::FaultLog(memory_->instance());
  for (const std::string& f : faults) ADD_FAILURE() << "memory manager fault: " << f;
  EXPECT_FALSE(qkmem::IsLocked(memory_->instance())) << "left locked";
  memory_.reset();
}

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the six X's in place, so it needs a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "lumo-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

PlainPicture MakePicture(int width, int height, int bits,
                         const std::function<uint8_t(int, int, int)>& fn) {
  PlainPicture p = PlainPicture::Create(width, height, bits);
  int channels = bits / 8;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.Row(y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) row[x * channels + c] = fn(x, y, c);
  }
  return p;
}

PlainPicture MakePhotoLike(int width, int height, int bits) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> noise(-6, 6);
  // MakePicture calls fn row by row, then by pixel and channel, and each call draws once from rng.
  // With the fixed seed that order decides the noise, so changing it changes the picture.
  return MakePicture(width, height, bits, [&](int x, int y, int c) {
    double fx = double(x) / width, fy = double(y) / height;
    double v = 128 + 70 * std::sin(6.0 * fx + c) * std::cos(4.0 * fy) + 40 * fx - 30 * fy;
    v += 12 * std::sin(x * 0.05 + y * 0.03) + noise(rng);
    // These amplitudes keep the sum between 10 and 256; the clamp stops the cast from wrapping if
    // they grow.
    return uint8_t(std::clamp(int(v), 0, 255));
  });
}

bool SamePixels(const RasterImage& a, const RasterImage& b) {
  return MaxDifference(a, b) == 0;
}

int MaxDifference(const RasterImage& a, const RasterImage& b) {
  // Comparing the sizes first also keeps the loops below inside both pictures.
  if (a.width != b.width || a.height != b.height || a.bits != b.bits) return -1;
  int worst = 0;
  int row_bytes = a.width * (a.bits / 8);
  for (int y = 0; y < a.height; ++y) {
    const uint8_t* ra = a.Row(y);
    const uint8_t* rb = b.Row(y);
    for (int i = 0; i < row_bytes; ++i) worst = std::max(worst, std::abs(int(ra[i]) - int(rb[i])));
  }
  return worst;
}

::testing::AssertionResult PixelsAre(const RasterImage& picture,
                                     const std::vector<uint32_t>& expected) {
  if (uint64_t(picture.width) * uint64_t(picture.height) != expected.size())
    return ::testing::AssertionFailure()
           << "picture has " << picture.width << " x " << picture.height << " pixels, expected "
           << expected.size();
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.Row(y);
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = row + x * (picture.bits / 8);
      // The bytes lie blue, green, red: 11 22 33 in hex reads as 0x332211.
      uint32_t got = picture.bits == 24 ? (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]) : *p;
      uint32_t want = expected[size_t(y) * picture.width + x];
      if (got != want)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << std::hex
                                             << got << ", expected 0x" << want;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EveryCutFails(std::span<const uint8_t> file, PictureType type,
                                         size_t unread_tail) {
  // Without this test the subtraction below would wrap.
  if (file.size() < unread_tail) return ::testing::AssertionFailure() << "file too short";
  auto whole = DecodePicture(file.first(file.size() - unread_tail), type, 24);
  if (!whole) return ::testing::AssertionFailure() << "whole file fails: " << whole.error();
  // For a 10-byte file with a tail of 2, sizes 0 to 7 are tried; 8 is the whole tested above.
  for (size_t size = 0; size + unread_tail < file.size(); ++size) {
    if (DecodePicture(file.first(size), type, 24))
      return ::testing::AssertionFailure() << "the first " << size << " bytes decode";
  }
  return ::testing::AssertionSuccess();
}

// Clang answers through __has_feature, which is used in a nested #if because a preprocessor
// without it cannot parse the call.
bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

size_t HeapBytesInUse() {
  if (UnderAddressSanitizer()) return 0;
  const struct mallinfo2 heap = mallinfo2();
  // Large blocks are mapped outside the heap arenas and counted in hblkhd, so both are added.
  return heap.uordblks + heap.hblkhd;
}

}  // namespace lumo::test
