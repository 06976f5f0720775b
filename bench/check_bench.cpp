// Checking an opened 4x6 template (template, mask with two holes, watermark, gold, two frames)
// against opening it, the way `lumo check` does both, in the same run.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/bench_support.h"
#include "bench/card_levels.h"
#include "check/check_file.h"
#include "editor/open_template.h"
#include "tests/fileformat/template_builder.h"

namespace {

constexpr int kWidth = 1632, kHeight = 2448;

// Built on the first call of Shared, which both benchmarks make ahead of their timed loops, so
// neither measures the setup. The file must stay on disk while BM_OpenTemplate runs; the
// destructor removes it at program exit.
struct Fixture {
  std::vector<uint8_t> bytes;
  std::string path;
  lumo::OpenTemplateOutcome opened;

  Fixture() {
    using namespace lumo::bench;
    // Captures nothing, so it converts to the plain function pointer MakeLevels takes.
    auto photo = [](int x, int y, int c) {
      const double v = 128 + 70 * std::sin(x * 0.004 + c) * std::cos(y * 0.003);
      return uint8_t(std::clamp(int(v), 0, 255));
    };
    auto jpeg = [](const lumo::PlainPicture& p) { return lumo::test::JpegOf(p.image(), 75); };
    lumo::test::TemplateBuilder b;
    b.thumbnail = jpeg(MakeLevels(160, 120, 24, photo));
    b.template_stream = jpeg(MakeLevels(kWidth, kHeight, 24, photo));
    // The second frame leaves a 32-pixel strip of its hole open.
    b.mask_stream = jpeg(MakeLevels(kWidth, kHeight, 8, CardMask));
    b.watermark_stream = jpeg(MakeLevels(kWidth, kHeight, 8, CardWatermark));
    b.gold_stream = jpeg(MakeLevels(kWidth, kHeight, 8, CardGold));
    // The first frame covers its hole exactly: 200 + 1232 = 1432 and 240 + 900 = 1140. The second
    // ends at 200 + 1200 = 1400, short of the hole's edge at 1432.
    b.frames = {{200, 240, 1232, 900, 1, 0}, {200, 1300, 1200, 900, 2, 0}};
    b.stored_width = kWidth;
    bytes = b.Build().bytes;
    path = (std::filesystem::temp_directory_path() /
            ("lumo-check-bench-" + std::to_string(::getpid()) + ".w4a"))
               .string();
    // A failed setup ends the program, so no ratio is printed for a broken template.
    if (!lumo::WriteFileBytes(path, bytes)) std::abort();
    opened = lumo::OpenTemplate(path);
    if (!opened.ok()) std::abort();
    std::printf("template file: %zu bytes, %zu findings\n", bytes.size(),
                lumo::CheckOpenedTemplate(*opened.opened, bytes).size());
  }
  ~Fixture() { std::filesystem::remove(path); }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_OpenTemplate(benchmark::State& state) {
  const Fixture& f = Shared();
  for (auto _ : state) {
    lumo::OpenTemplateOutcome outcome = lumo::OpenTemplate(f.path);
    if (!outcome.ok()) {
      state.SkipWithError(outcome.detail.c_str());
      // Leaving the loop keeps the access below from reaching into a template that did not open.
      break;
    }
    benchmark::DoNotOptimize(outcome.opened->mask.image().pixels);
  }
}
// Of the aggregates over ten repetitions, CollectingReporter keeps the median, so a few slow
// repetitions hardly move the ratio.
BENCHMARK(BM_OpenTemplate)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// Everything `lumo check` does after the opening: the reading problems, the mask's one pass, the
// frame and file checks, the texts.
void BM_CheckOpened(benchmark::State& state) {
  // Each pass checks the one template opened in the fixture, which leaves the cost of opening out
  // of this side.
  const Fixture& f = Shared();
  for (auto _ : state) {
    std::vector<lumo::Finding> findings = lumo::CheckOpenedTemplate(*f.opened.opened, f.bytes);
    benchmark::DoNotOptimize(findings.data());
  }
}
BENCHMARK(BM_CheckOpened)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  // Interleaving mixes the repetitions of the two benchmarks, so a drift in machine speed falls on
  // both sides of the ratio. The flag goes right after the program name, ahead of the caller's
  // own, and is a char array because argv entries are not const.
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = int(args.size());
  return lumo::bench::RunWithRatios(count, args.data(),
                                    {{"check", "BM_CheckOpened", "BM_OpenTemplate"}});
}
