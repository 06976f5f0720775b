// The photo browser's thumbnail decode of a 12-megapixel camera JPEG: reduced in the DCT to the
// smallest size that still covers the thumbnail, against the full-size decode it replaces.

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "imaging/picture_codec.h"

namespace {

// Writes one synthetic JPEG to the temporary folder and times decoding it for a 96-pixel preview
// and at full size. Both benchmarks read the file by path in each iteration, so file reading is
// part of both times.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kThumbnail = 96;

uint8_t Level(int x, int y, int c) {
  return uint8_t((x * 7 + y * 3 + c * 50 + (x * y) % 23) & 0xFF);
}

const std::string& PhotoPath() {
  // The static initialiser encodes and writes the photo on the first call; later calls return just
  // the path. A failed encode throws from value().
  static const std::string path = [] {
    lumo::PlainPicture photo = lumo::bench::MakeLevels(kWidth, kHeight, 24, Level);
    auto bytes = lumo::EncodePicture(lumo::PictureType::kJpeg, photo.image(), 90).value();
    std::string file =
        (std::filesystem::temp_directory_path() / "lumo-thumbnail-bench.jpg").string();
    (void)lumo::WriteFileBytes(file, bytes);
    return file;
  }();
  return path;
}

void BM_PreviewDecode(benchmark::State& state) {
  for (auto _ : state) {
    auto decoded = lumo::DecodePictureFileForPreview(PhotoPath(), 24, kThumbnail);
    if (!decoded) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(decoded->picture.Row(0)[0]);
  }
}

void BM_FullDecode(benchmark::State& state) {
  for (auto _ : state) {
    auto decoded = lumo::DecodePictureFile(PhotoPath(), 24);
    if (!decoded) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(decoded->picture.Row(0)[0]);
  }
}

BENCHMARK(BM_PreviewDecode)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Makes the file before any benchmark runs, keeping the encode out of the first measurement.
  PhotoPath();
  const int result = lumo::bench::RunWithRatios(
      argc, argv, {{"thumbnail_decode", "BM_PreviewDecode", "BM_FullDecode"}});
  // Safe to ask for the path again: the file is not written a second time.
  std::filesystem::remove(PhotoPath());
  return result;
}
