#pragma once
// Runs the registered Google Benchmarks and then prints one line per goal:
//   ratio NAME VALUE      (VALUE = our time / the reference time, measured in the same run)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "imaging/raster_image.h"

namespace lumo::bench {

struct RatioGoal {
  std::string name;       // printed name, e.g. "decode_rgb"
  std::string ours;       // benchmark name of our code
  std::string reference;  // benchmark name of the reference
};

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // No colour codes: the ratio lines must start their lines for whoever reads them.
  CollectingReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> times_;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<RatioGoal>& goals) {
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const RatioGoal& goal : goals) {
    double ours = reporter.Time(goal.ours);
    double reference = reporter.Time(goal.reference);
    if (ours > 0 && reference > 0)
      std::printf("ratio %s %.3f\n", goal.name.c_str(), ours / reference);
    else
      std::printf("ratio %s unmeasured\n", goal.name.c_str());
  }
  return 0;
}

// A picture whose channel c at (x, y) is level(x, y, c), for building benchmark inputs.
inline PlainPicture MakeLevels(int width, int height, int bits,
                               uint8_t (*level)(int x, int y, int c)) {
  PlainPicture p = PlainPicture::Create(width, height, bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bits / 8; ++c) p.Row(y)[x * (bits / 8) + c] = level(x, y, c);
  return p;
}

}  // namespace lumo::bench
