// Run-length labelling: each row's hole runs join the runs above them that share a column, through
// a union-find whose labels live only while their hole still reaches the current row. Coverage is
// counted per run against the row's frame intervals, so the mask is read once.

#include "check/mask_scan.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lumo {
namespace {

void Include(Rect& into, const Rect& r) {
  if (IsEmpty(r)) return;
  if (IsEmpty(into)) {
    into = r;
    return;
  }
  into.left = std::min(into.left, r.left);
  into.top = std::min(into.top, r.top);
  into.right = std::max(into.right, r.right);
  into.bottom = std::max(into.bottom, r.bottom);
}

void Merge(HoleStats& into, const HoleStats& from) {
  into.area += from.area;
  into.covered += from.covered;
  Include(into.bounds, from.bounds);
  Include(into.covered_bounds, from.covered_bounds);
  Include(into.uncovered_bounds, from.uncovered_bounds);
}

enum class Pixels { kCovered, kHoles };

// The first column from `x` on where the pixels stop being of the kind `over`. Eight pixels at
// a time while they all agree: the high bit of each byte says "at least half".
int32_t SkipWhile(const uint8_t* row, int32_t x, int32_t end, Pixels over) {
  const bool hole = over == Pixels::kHoles;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  while (x + 8 <= end) {
    uint64_t v;
    std::memcpy(&v, row + x, 8);
    const uint64_t high = v & kHigh;
    if (hole ? high != 0 : high != kHigh) break;
    x += 8;
  }
  while (x < end && (row[x] < kHoleBelow) == hole) ++x;
  return x;
}

struct Run {
  int32_t begin;
  int32_t end;
  int32_t label;
};

struct Interval {
  int32_t begin;
  int32_t end;
};

class Labels {
 public:
  int32_t New() {
    int32_t l;
    if (!free_.empty()) {
      l = free_.back();
      free_.pop_back();
      slots_[size_t(l)] = Slot{l, -1, {}};
    } else {
      l = int32_t(slots_.size());
      slots_.push_back(Slot{l, -1, {}});
    }
    return l;
  }
  int32_t Find(int32_t l) {
    while (slots_[size_t(l)].parent != l) {
      int32_t& p = slots_[size_t(l)].parent;
      p = slots_[size_t(p)].parent;  // path halving
      l = p;
    }
    return l;
  }
  int32_t Union(int32_t a, int32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return a;
    if (slots_[size_t(a)].stats.area < slots_[size_t(b)].stats.area) std::swap(a, b);
    slots_[size_t(b)].parent = a;
    Merge(slots_[size_t(a)].stats, slots_[size_t(b)].stats);
    return a;
  }
  HoleStats& Stats(int32_t l) { return slots_[size_t(l)].stats; }
  bool IsRoot(int32_t l) const { return slots_[size_t(l)].parent == l; }
  int32_t& AliveRow(int32_t l) { return slots_[size_t(l)].alive_row; }
  void Free(int32_t l) { free_.push_back(l); }

 private:
  struct Slot {
    int32_t parent;
    int32_t alive_row;
    HoleStats stats;
  };
  std::vector<Slot> slots_;
  std::vector<int32_t> free_;
};

// The frames that span row y, clipped to the mask's columns, and their merged intervals.
class RowCover {
 public:
  RowCover(std::span<const Rect> frames, int32_t width) : frames_(frames), width_(width) {
    for (const Rect& f : frames) {
      changes_.push_back(f.top);
      changes_.push_back(f.bottom);
    }
    std::sort(changes_.begin(), changes_.end());
    changes_.erase(std::unique(changes_.begin(), changes_.end()), changes_.end());
  }

  void MoveTo(int32_t y) {
    if (y != 0 && !std::binary_search(changes_.begin(), changes_.end(), y)) return;
    active_.clear();
    merged_.clear();
    for (size_t i = 0; i < frames_.size(); ++i) {
      const Rect& f = frames_[i];
      const int32_t left = std::max(f.left, 0), right = std::min(f.right, width_);
      if (f.top <= y && y < f.bottom && left < right) active_.push_back({i, {left, right}});
    }
    std::vector<Interval> sorted;
    for (const auto& a : active_) sorted.push_back(a.second);
    std::sort(sorted.begin(), sorted.end(),
              [](const Interval& a, const Interval& b) { return a.begin < b.begin; });
    for (const Interval& i : sorted) {
      if (!merged_.empty() && i.begin <= merged_.back().end)
        merged_.back().end = std::max(merged_.back().end, i.end);
      else
        merged_.push_back(i);
    }
  }

  // Adds the run's covered and uncovered parts to `stats`, and its pixels under each frame.
  void Count(const Run& run, int32_t y, HoleStats& stats, std::vector<int64_t>& per_frame) const {
    int32_t cursor = run.begin;
    auto first = std::upper_bound(merged_.begin(), merged_.end(), run.begin,
                                  [](int32_t x, const Interval& i) { return x < i.end; });
    for (auto it = first; it != merged_.end() && it->begin < run.end; ++it) {
      const int32_t b = std::max(it->begin, run.begin), e = std::min(it->end, run.end);
      if (b > cursor) Include(stats.uncovered_bounds, Rect{cursor, y, b, y + 1});
      stats.covered += e - b;
      Include(stats.covered_bounds, Rect{b, y, e, y + 1});
      cursor = e;
    }
    if (cursor < run.end) Include(stats.uncovered_bounds, Rect{cursor, y, run.end, y + 1});
    for (const auto& [index, span] : active_) {
      const int32_t overlap = std::min(span.end, run.end) - std::max(span.begin, run.begin);
      if (overlap > 0) per_frame[index] += overlap;
    }
  }

 private:
  std::span<const Rect> frames_;
  int32_t width_;
  std::vector<int32_t> changes_;  // rows where the set of frames changes
  std::vector<std::pair<size_t, Interval>> active_;
  std::vector<Interval> merged_;
};

}  // namespace

MaskScan ScanMask(const RasterImage& mask, std::span<const Rect> frames, int64_t keep_above) {
  MaskScan scan;
  scan.frame_hole_pixels.assign(frames.size(), 0);
  if (mask.pixels == nullptr || mask.bits != 8 || mask.width <= 0 || mask.height <= 0) return scan;
  const int32_t width = mask.width;
  Labels labels;
  RowCover cover(frames, width);
  std::vector<Run> previous, current;
  std::vector<int32_t> live, next_live;  // labels that may still matter after the row

  auto finish = [&](int32_t l) {
    if (labels.Stats(l).area > keep_above) scan.holes.push_back(labels.Stats(l));
  };

  for (int32_t y = 0; y < mask.height; ++y) {
    const uint8_t* row = mask.Row(y);
    cover.MoveTo(y);
    current.clear();
    for (int32_t x = SkipWhile(row, 0, width, Pixels::kCovered); x < width;) {
      const int32_t end = SkipWhile(row, x, width, Pixels::kHoles);
      current.push_back({x, end, -1});
      x = SkipWhile(row, end, width, Pixels::kCovered);
    }

    size_t p = 0;
    for (Run& run : current) {
      while (p < previous.size() && previous[p].end <= run.begin) ++p;
      int32_t label = -1;
      for (size_t q = p; q < previous.size() && previous[q].begin < run.end; ++q)
        label = label < 0 ? labels.Find(previous[q].label) : labels.Union(label, previous[q].label);
      if (label < 0) {
        label = labels.New();
        live.push_back(label);
      }
      HoleStats& stats = labels.Stats(label);
      stats.area += run.end - run.begin;
      Include(stats.bounds, Rect{run.begin, y, run.end, y + 1});
      cover.Count(run, y, stats, scan.frame_hole_pixels);
      run.label = label;
    }

    // Runs point at their roots from now on; a root no run of this row reaches is complete, and
    // every other label is no longer looked at.
    for (Run& run : current) {
      run.label = labels.Find(run.label);
      labels.AliveRow(run.label) = y;
    }
    next_live.clear();
    for (int32_t l : live) {
      if (labels.IsRoot(l) && labels.AliveRow(l) == y) {
        next_live.push_back(l);
        continue;
      }
      if (labels.IsRoot(l)) finish(l);
      labels.Free(l);
    }
    std::swap(live, next_live);
    std::swap(previous, current);
  }
  for (int32_t l : live) finish(l);

  std::sort(scan.holes.begin(), scan.holes.end(), [](const HoleStats& a, const HoleStats& b) {
    return std::pair(a.bounds.top, a.bounds.left) < std::pair(b.bounds.top, b.bounds.left);
  });
  return scan;
}

}  // namespace lumo
