#pragma once
// Shared test helpers: a checked memory manager per test, picture builders and a scratch folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imaging/picture_codec.h"
#include "imaging/raster_image.h"
#include "platform/memory_manager.h"

namespace lumo::test {

// Gives each test a memory manager and fails the test when the checked manager saw a lock fault.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  MemoryManager& memory() { return *memory_; }
  int Faults() const;

  std::unique_ptr<MemoryManager> memory_;
};

// A scratch folder removed at the end of the test.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A plain picture whose pixel (x, y) channel c is fn(x, y, c).
PlainPicture MakePicture(int width, int height, int bits,
                         const std::function<uint8_t(int x, int y, int c)>& fn);
// A smooth photo-like picture (gradients and soft detail) for codec and resampling work.
PlainPicture MakePhotoLike(int width, int height, int bits);
bool SamePixels(const RasterImage& a, const RasterImage& b);
// Largest absolute channel difference; -1 when the sizes or depths differ.
int MaxDifference(const RasterImage& a, const RasterImage& b);
// Every pixel, top row first: 0xRRGGBB for a 24-bit picture, the level for an 8-bit one.
::testing::AssertionResult PixelsAre(const RasterImage& picture,
                                     const std::vector<uint32_t>& expected);
// Decoding the whole file works, and every shorter cut fails; the last `unread_tail` bytes are
// ones the decoder never needs.
::testing::AssertionResult EveryCutFails(std::span<const uint8_t> file, PictureType type,
                                         size_t unread_tail = 0);

// Under AddressSanitizer the leak check at exit stands in for heap counts, and a limit on the
// address space would starve its shadow memory.
bool UnderAddressSanitizer();
// Bytes the C heap holds for the program; 0 under AddressSanitizer.
size_t HeapBytesInUse();

}  // namespace lumo::test
