// Our resampling component against libvips (one thread, operation cache off) reducing a
// 6000 x 4000 photo to the sizes the program works at, plus a check that a fine pattern does
// not alias.

#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "imaging/raster_image.h"
#include "platform/library.h"
#include "platform/qk_scaler.h"
#include "platform/qk_scaler_kernels.h"

namespace lumo {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Gradients and soft shapes with fine texture and sensor-like noise on top, so the filter has
// real detail to average.
PlainPicture MakePhoto() {
  PlainPicture p = PlainPicture::Create(kWidth, kHeight, 24);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> noise(-10, 10);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = p.Row(y);
    const double fy = double(y) / kHeight;
    for (int x = 0; x < kWidth; ++x) {
      const double fx = double(x) / kWidth;
      const double texture = 18 * std::sin(x * 0.9 + y * 0.4) * std::sin(y * 1.3);
      for (int c = 0; c < 3; ++c) {
        double v = 120 + 80 * std::sin(5.0 * fx + 2 * c) * std::cos(3.0 * fy - c) + texture;
        v += noise(rng);
        row[x * 3 + c] = uint8_t(std::clamp(int(v), 0, 255));
      }
    }
  }
  return p;
}

PlainPicture MakeCheckerboard(int width, int height) {
  PlainPicture p = PlainPicture::Create(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::memset(p.Row(y) + x * 3, (x + y) % 2 ? 255 : 0, 3);
  return p;
}

// Tight RGB bytes for libvips.
std::vector<uint8_t> RgbOf(const RasterImage& p) {
  std::vector<uint8_t> rgb(size_t(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* s = p.Row(y);
    uint8_t* d = rgb.data() + size_t(y) * p.width * 3;
    for (int x = 0; x < p.width; ++x) {
      d[x * 3] = s[x * 3 + 2];
      d[x * 3 + 1] = s[x * 3 + 1];
      d[x * 3 + 2] = s[x * 3];
    }
  }
  return rgb;
}

struct Photo {
  PlainPicture bgr = MakePhoto();
  std::vector<uint8_t> rgb = RgbOf(bgr.image());
};

const Photo& ThePhoto() {
  static const Photo photo;
  return photo;
}

bool OurScale(ScalerObject& scaler, const RasterImage& source, const RasterImage& out) {
  return scaler.Prepare(out.width, out.height, 0.0f, nullptr, nullptr) &&
         scaler.Resample(source, out);
}

// Resizes with libvips and writes the result to memory, so the whole pipeline really runs.
// Returns the result bytes (RGB) or an empty vector. A gap of 0 makes libvips skip its box
// pre-shrink and reduce with its kernel alone; a negative gap keeps its default.
std::vector<uint8_t> VipsScale(const std::vector<uint8_t>& rgb, int width, int height,
                               int out_width, int out_height, double gap = -1) {
  std::vector<uint8_t> result;
  VipsImage* in =
      vips_image_new_from_memory(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
  if (in == nullptr) return result;
  VipsImage* out = nullptr;
  const double hscale = double(out_width) / width;
  const double vscale = double(out_height) / height;
  const int failed = gap < 0 ? vips_resize(in, &out, hscale, "vscale", vscale, nullptr)
                             : vips_resize(in, &out, hscale, "vscale", vscale, "gap", gap, nullptr);
  if (failed == 0) {
    size_t length = 0;
    void* bytes = vips_image_write_to_memory(out, &length);
    if (bytes != nullptr && out->Xsize == out_width && out->Ysize == out_height)
      result.assign(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + length);
    g_free(bytes);
    g_object_unref(out);
  }
  g_object_unref(in);
  return result;
}

void BM_Ours(benchmark::State& state, int out_width, int out_height) {
  const Photo& photo = ThePhoto();
  auto scaler = LoadComponent<ScalerObject>(kScalerLibrary);
  PlainPicture out = PlainPicture::Create(out_width, out_height, 24);
  if (!scaler || !out) {
    state.SkipWithError("no scaler or no memory");
    return;
  }
  for (auto _ : state) {
    if (!OurScale(*scaler, photo.bgr.image(), out.image())) {
      state.SkipWithError("resampling failed");
      return;
    }
    benchmark::DoNotOptimize(out.image().pixels[0]);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_Vips(benchmark::State& state, int out_width, int out_height, double gap) {
  const Photo& photo = ThePhoto();
  for (auto _ : state) {
    std::vector<uint8_t> result = VipsScale(photo.rgb, kWidth, kHeight, out_width, out_height, gap);
    if (result.empty()) {
      state.SkipWithError(vips_error_buffer());
      return;
    }
    benchmark::DoNotOptimize(result.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

BENCHMARK_CAPTURE(BM_Ours, 1632, 1632, 1088)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vips, 1632, 1632, 1088, -1.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Ours, 1024, 1024, 683)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vips, 1024, 1024, 683, -1.0)->Unit(benchmark::kMillisecond)->UseRealTime();
// For information: on one thread libvips' default box pre-shrink at this factor is far slower
// than its kernel alone, which makes the 1024 goal an easy one.
BENCHMARK_CAPTURE(BM_Vips, 1024_no_preshrink, 1024, 683, 0.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

struct Spread {
  double mean = 0;
  double deviation = 0;
};

Spread SpreadOf(const uint8_t* samples, size_t count) {
  double sum = 0, squares = 0;
  for (size_t i = 0; i < count; ++i) {
    sum += samples[i];
    squares += double(samples[i]) * samples[i];
  }
  Spread s;
  s.mean = sum / double(count);
  s.deviation = std::sqrt(std::max(0.0, squares / double(count) - s.mean * s.mean));
  return s;
}

// A 1-pixel checkerboard has no detail a reduction can keep: ideally every output is 127.5.
void PrintAliasingCheck() {
  constexpr int kSide[2] = {3000, 2000};
  constexpr int kOut[2] = {817, 544};  // a non-integer factor near 3.67
  PlainPicture board = MakeCheckerboard(kSide[0], kSide[1]);
  auto scaler = LoadComponent<ScalerObject>(kScalerLibrary);
  PlainPicture out = PlainPicture::Create(kOut[0], kOut[1], 24);
  if (!scaler || !out || !OurScale(*scaler, board.image(), out.image())) {
    std::printf("aliasing check: our scaler failed\n");
    return;
  }
  std::vector<uint8_t> ours;
  for (int y = 0; y < kOut[1]; ++y) ours.insert(ours.end(), out.Row(y), out.Row(y) + kOut[0] * 3);
  std::vector<uint8_t> theirs =
      VipsScale(RgbOf(board.image()), kSide[0], kSide[1], kOut[0], kOut[1]);
  Spread a = SpreadOf(ours.data(), ours.size());
  std::printf("aliasing check, 1-pixel checkerboard %dx%d -> %dx%d: ours mean %.2f sd %.2f",
              kSide[0], kSide[1], kOut[0], kOut[1], a.mean, a.deviation);
  if (theirs.empty()) {
    std::printf(", vips failed\n");
    return;
  }
  Spread b = SpreadOf(theirs.data(), theirs.size());
  std::printf("; vips mean %.2f sd %.2f\n", b.mean, b.deviation);
}

}  // namespace
}  // namespace lumo

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0]) != 0) return 1;
  // The goal compares one thread with one thread; the program itself shares large reductions
  // among a few threads.
  vips_concurrency_set(1);
  lumo::scaling::SetMaxThreads(1);
  vips_cache_set_max(0);
  lumo::PrintAliasingCheck();
  std::fflush(stdout);
  int result = lumo::bench::RunWithRatios(argc, argv,
                                          {{"scale_to_1632", "BM_Ours/1632", "BM_Vips/1632"},
                                           {"scale_to_1024", "BM_Ours/1024", "BM_Vips/1024"}});
  vips_shutdown();
  return result;
}
