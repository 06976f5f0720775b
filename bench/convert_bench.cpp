// Converting a folder of 200 legacy templates (1632 x 2448 template and mask, a watermark on half
// of them, two frames): with one job against bare libjpeg-turbo decodes and encodes of the same
// streams, and with N jobs against one job.
//
//   convert_bench [benchmark flags]     the measurements and the two ratio lines
//   convert_bench --write-folder=DIR    only writes the legacy files into DIR, to try by hand

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bare_jpeg.h"
#include "bench/bench_support.h"
#include "bench/card_levels.h"
#include "convert/folder_conversion.h"
#include "imaging/picture_codec.h"
#include "tests/convert/legacy_files.h"

namespace {

namespace fs = std::filesystem;
using lumo::PlainPicture;
using lumo::bench::CardMask;
using lumo::bench::CardPhoto;
using lumo::bench::CardWatermark;
using lumo::bench::MakeLevels;

// The watermark canvas is 1664 - 1632 = 32 pixels wider than the page.
constexpr int kWidth = 1632, kHeight = 2448, kWatermarkWidth = 1664;
constexpr int kFiles = 200;
constexpr int kQuality = 75;

// hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one job
// and holds a 64-thread machine to 8.
int ParallelJobs() {
  return std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
}

// The pictures are encoded once and their streams copied into the files, so filling the folder
// costs little encoding, and the bare benchmark can work on the very bytes that the files contain.
struct Streams {
  std::vector<uint8_t> template_stream, mask_stream, watermark_stream;

  Streams() {
    template_stream =
        lumo::test::JpegOf(MakeLevels(kWidth, kHeight, 24, CardPhoto).image(), kQuality);
    mask_stream = lumo::test::JpegOf(MakeLevels(kWidth, kHeight, 8, CardMask).image(), kQuality);
    watermark_stream = lumo::test::JpegOf(
        MakeLevels(kWatermarkWidth, kHeight, 8, CardWatermark).image(), kQuality);
  }

  // Even numbers carry a watermark, 100 of the 200 files. File and BM_BareCodecs both ask here, so
  // the two sides handle the same 200 x 2 + 100 = 500 streams.
  static bool HasWatermark(int k) { return k % 2 == 0; }

  std::vector<uint8_t> File(int k) const {
    lumo::test::LegacyFile f;
    f.template_stream = template_stream;
    f.mask_stream = mask_stream;
    // For an odd k the watermark stream is left as LegacyFile sets it up.
    if (HasWatermark(k)) f.watermark_stream = watermark_stream;
    // The nested braces make one group that holds two rectangles.
    f.groups = {{lumo::test::LegacyRect(200, 240, 1432, 1140),
                 lumo::test::LegacyRect(200, 1300, 1432, 2200)}};
    return f.Build();
  }
};

// The error_code overload keeps create_directories from throwing; its result is not looked at, and
// success is judged by the writes. The first write that fails ends the loop with false.
bool WriteFolder(const Streams& streams, const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  for (int k = 0; k < kFiles; ++k) {
    char name[32];
    // Names run from card000.v4a to card199.v4a; with the closing null that is 12 characters, well
    // within the buffer.
    std::snprintf(name, sizeof name, "card%03d.v4a", k);
    if (!lumo::WriteFileBytes((folder / name).string(), streams.File(k))) return false;
  }
  return true;
}

// The streams are a member ahead of the paths, so they are encoded before the constructor body
// writes the folder. Source and converted files both live under root, which lets the destructor
// clear them in one call.
struct Fixture {
  Streams streams;
  fs::path root;
  fs::path source;

  Fixture() {
    // The process id in the name keeps two runs at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("lumo-convert-bench-" + std::to_string(::getpid()));
    source = root / "legacy";
    if (!WriteFolder(streams, source)) std::abort();
    // File 1 has no watermark and file 0 has one, so these two sizes stand for the whole folder.
    std::printf("legacy folder: %d files of %zu or %zu bytes; %d jobs against one\n", kFiles,
                streams.File(1).size(), streams.File(0).size(), ParallelJobs());
  }
  ~Fixture() {
    // With an error_code a failed removal is ignored; an exception leaving a destructor would end
    // the process.
    std::error_code error;
    fs::remove_all(root, error);
  }
};

// Built on the first call, which comes from a benchmark ahead of its timed loop. A run with
// --write-folder returns earlier and so creates no temporary folder.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void ConvertWith(benchmark::State& state, int jobs) {
  Fixture& f = Shared();
  // The job count is part of the name, so repetitions with the same count write into the same
  // folder. It is created before the loop and stays out of the time.
  const fs::path destination = f.root / ("converted-" + std::to_string(jobs));
  fs::create_directories(destination);
  lumo::ConvertOptions options;
  options.jobs = jobs;
  for (auto _ : state) {
    auto summary = lumo::ConvertFolder(f.source.string(), destination.string(), options);
    // A folder converted in part would look like a fast one, so a count other than 200 voids the
    // measurement and leaves the loop.
    if (!summary || summary->converted != kFiles) {
      state.SkipWithError("the folder did not convert");
      break;
    }
  }
}

void BM_ConvertOneJob(benchmark::State& state) {
  ConvertWith(state, 1);
}

void BM_ConvertParallel(benchmark::State& state) {
  ConvertWith(state, ParallelJobs());
}

// Per file: the two or three streams decoded, and encoded again at the converter's quality.
void BM_BareCodecs(benchmark::State& state) {
  const Streams& s = Shared().streams;
  // The buffers are allocated once and serve all the files. Each is the target of a decode and
  // then the source of the encode that follows, so the encoder works on decoded pixels, as a
  // conversion does.
  PlainPicture template_picture = PlainPicture::Create(kWidth, kHeight, 24);
  PlainPicture mask = PlainPicture::Create(kWidth, kHeight, 8);
  PlainPicture watermark = PlainPicture::Create(kWatermarkWidth, kHeight, 8);
  const auto template_rows = lumo::bench::RowsOf(template_picture.image());
  const auto mask_rows = lumo::bench::RowsOf(mask.image());
  const auto watermark_rows = lumo::bench::RowsOf(watermark.image());
  for (auto _ : state) {
    for (int k = 0; k < kFiles; ++k) {
      lumo::bench::BareDecode(s.template_stream, JCS_EXT_BGR, template_rows);
      lumo::bench::BareDecode(s.mask_stream, JCS_GRAYSCALE, mask_rows);
      // The encoded sizes are summed and handed to DoNotOptimize, so the results have a use.
      size_t bytes = lumo::bench::BareEncode(template_picture.image(), kQuality, template_rows) +
                     lumo::bench::BareEncode(mask.image(), kQuality, mask_rows);
      if (Streams::HasWatermark(k)) {
        lumo::bench::BareDecode(s.watermark_stream, JCS_GRAYSCALE, watermark_rows);
        bytes += lumo::bench::BareEncode(watermark.image(), kQuality, watermark_rows);
      }
      benchmark::DoNotOptimize(bytes);
    }
  }
}

// Each measurement is a whole folder of 200 files; three of each, in random order.
BENCHMARK(BM_ConvertOneJob)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
// Wall time is needed because the library's default is the main thread's CPU time, which leaves
// out work done on other threads. The three benchmarks share the setting so that their times can
// be divided.
BENCHMARK(BM_BareCodecs)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_ConvertParallel)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// Zero stands for a ratio that could not be formed, for example because a filter left one of its
// benchmarks out.
void PrintRatio(const char* name, double value) {
  if (value > 0)
    std::printf("ratio %s %.3f\n", name, value);
  else
    std::printf("ratio %s unmeasured\n", name);
}

}  // namespace

int main(int argc, char** argv) {
  // This mode is looked for before the benchmark library sees the arguments. It writes the files
  // and exits with 0, or with 2 if a write failed.
  for (int i = 1; i < argc; ++i) {
    constexpr const char* kWrite = "--write-folder=";
    if (std::strncmp(argv[i], kWrite, std::strlen(kWrite)) == 0) {
      // The comparison covered just the prefix, so the text right after it is the folder.
      const fs::path folder = argv[i] + std::strlen(kWrite);
      return WriteFolder(Streams(), folder) ? 0 : 2;
    }
  }
  std::vector<char*> args(argv, argv + argc);
  // A writable array, because Initialize takes char pointers that are not const. It goes in right
  // behind the program name, which has to remain the first argument.
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  lumo::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double one = reporter.Time("BM_ConvertOneJob");
  const double bare = reporter.Time("BM_BareCodecs");
  const double parallel = reporter.Time("BM_ConvertParallel");
  PrintRatio("convert_one_job", one > 0 && bare > 0 ? one / bare : 0);
  // The parallel time is multiplied by the job count, so 1.0 means perfect scaling and larger is
  // worse: 40 s with one job and 6 s with 8 give 6 x 8 / 40 = 1.2.
  PrintRatio("convert_scaling", one > 0 && parallel > 0 ? parallel * ParallelJobs() / one : 0);
  return 0;
}
