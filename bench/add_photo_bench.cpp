// Adding a 6000 x 4000 JPEG as the template picture of a layer on a 4x6 page (decode into managed
// storage, reduced copy, display copy) against bare libjpeg-turbo decoding of the same file.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bare_jpeg.h"
#include "bench/bench_support.h"
#include "imaging/layer_images.h"
#include "imaging/picture_codec.h"

namespace {

using lumo::PlainPicture;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kPageWidth = 1632;
constexpr int kPageHeight = 2448;
constexpr double kZoom = 0.25;

// Smooth shading with fine texture and a little grain, so the entropy coder works as on a photo.
PlainPicture MakePhoto() {
  PlainPicture picture = PlainPicture::Create(kWidth, kHeight, 24);
  // The fixed seed makes every run encode the same picture.
  uint32_t grain = 12345;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      grain = grain * 1103515245u + 12345u;
      double shade = 0.5 + 0.35 * std::sin(x * 0.0011 + y * 0.0007) * std::cos(y * 0.0013);
      double texture = 10 * std::sin(x * 0.09) * std::sin(y * 0.07);
      for (int c = 0; c < 3; ++c) {
        // Each channel takes its grain, -3 to 4, from a different byte of the generator and skips
        // the lowest byte, whose bits repeat soonest. With these amplitudes v stays between about
        // 17 and 231, so the clamp below matters only if the numbers change.
        double v = 255 * shade * (0.8 + 0.1 * c) + texture + int((grain >> (8 * c + 8)) & 7) - 3;
        row[x * 3 + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return picture;
}

// Filled by main before the benchmarks run. Both sides decode the same stream: ours from the file
// at path, the reference from jpeg in memory.
struct Inputs {
  std::string path;
  std::vector<uint8_t> jpeg;
  std::unique_ptr<lumo::MemoryManager> memory;
  lumo::LayerGeometry geometry;
};

Inputs& GetInputs() {
  static Inputs inputs;
  return inputs;
}

// The fill placement of a 6000 x 4000 picture on the portrait page, and its view at the zoom.
lumo::LayerGeometry PlacedGeometry() {
  // Height decides the scale because the picture is wider in proportion than the page: 2448 / 4000
  // = 0.612 makes it 3672 wide. The margin is then (1632 - 3672) / 2 = -1020, so the page
  // rectangle runs from -1020 to 2652 and the view, at a quarter, from -255 to 663.
  double fy = double(kPageHeight) / kHeight;
  int32_t scaled = int32_t(kWidth * fy);
  int32_t margin = (kPageWidth - scaled) / 2;
  lumo::LayerGeometry g;
  g.page = {margin, 0, scaled + margin, kPageHeight};
  g.view = {int32_t(g.page.left * kZoom), 0, int32_t(g.page.right * kZoom),
            int32_t(g.page.bottom * kZoom)};
  g.outline = g.view;
  g.zoom = kZoom;
  g.zoom_set = true;
  return g;
}

void BM_AddPhoto(benchmark::State& state) {
  Inputs& in = GetInputs();
  for (auto _ : state) {
    // A new layer in each pass makes every load start from nothing; building and destroying it is
    // part of the measured time.
    lumo::LayerImages layer(in.memory.get(), in.geometry);
    if (!layer.LoadTemplatePicture(in.path) || layer.display_picture().empty())
      state.SkipWithError("adding the photo failed");
    benchmark::DoNotOptimize(layer.display_picture().Row(0)[0]);
  }
}

void BM_BareDecode(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = GetInputs().jpeg;
  // Allocated once, outside the timing. The row pointers lead into this picture, so it must
  // outlive the loop.
  PlainPicture target = PlainPicture::Create(kWidth, kHeight, 24);
  const std::vector<JSAMPROW> rows = lumo::bench::RowsOf(target.image());
  for (auto _ : state) {
    lumo::bench::BareDecode(jpeg, JCS_EXT_BGR, rows);
    benchmark::DoNotOptimize(target.Row(kHeight - 1)[0]);
  }
}

// Both benchmarks need the same unit, since the ratio divides their times as reported, and their
// function names must match the strings given to RunWithRatios.
BENCHMARK(BM_AddPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Inputs& in = GetInputs();
  {
    // The inner block frees the raw picture, 72 million bytes of pixels, before anything is timed.
    PlainPicture photo = MakePhoto();
    auto jpeg = lumo::EncodePicture(lumo::PictureType::kJpeg, photo.image(), 90);
    if (!jpeg) {
      std::fprintf(stderr, "cannot encode the photo: %s\n", jpeg.error().c_str());
      return 1;
    }
    in.jpeg = std::move(*jpeg);
  }
  in.path = (std::filesystem::temp_directory_path() /
             ("lumo-add-photo-" + std::to_string(::getpid()) + ".jpg"))
                .string();
  if (!lumo::WriteFileBytes(in.path, in.jpeg)) {
    std::fprintf(stderr, "cannot write %s\n", in.path.c_str());
    return 1;
  }
  in.memory = lumo::MemoryManager::Create(
      (std::filesystem::temp_directory_path() / "lumo-add-photo.swp").string());
  if (!in.memory) {
    std::fprintf(stderr, "no memory manager\n");
    return 1;
  }
  in.geometry = PlacedGeometry();
  int result =
      lumo::bench::RunWithRatios(argc, argv, {{"add_photo", "BM_AddPhoto", "BM_BareDecode"}});
  // The inputs are static and would otherwise keep the manager alive until after main returns.
  in.memory.reset();
  std::filesystem::remove(in.path);
  return result;
}
