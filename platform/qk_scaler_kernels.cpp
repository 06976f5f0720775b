#include "platform/qk_scaler_kernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/side_by_side.h"

namespace lumo::scaling {
namespace {

template <class T>
std::unique_ptr<T[]> TryAllocate(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

// A pass from 8-bit samples keeps 8 fraction bits in its 16-bit result; a pass from those
// 16-bit samples drops them again. Both sums stay below 2^31.
template <class In>
inline constexpr int kShift = sizeof(In) == 1 ? kWeightBits - 8 : kWeightBits + 8;
template <class In>
inline constexpr uint32_t kRound = uint32_t(1) << (kShift<In> - 1);

// Fixed-length inner loops let the compiler vectorise them at -O2 without a scalar epilogue.
constexpr int kBlock = 64;

template <class In, class Out>
inline void VerticalBlock(const In* const* rows, const uint16_t* weights, int taps,
                          std::ptrdiff_t x0, Out* __restrict out) {
  uint32_t acc[kBlock];
  {
    const In* __restrict r = rows[0] + x0;
    const uint32_t w = weights[0];
    for (int i = 0; i < kBlock; ++i) acc[i] = w * r[i];
  }
  // Two taps a sweep halve the accumulator traffic.
  int k = 1;
  for (; k + 1 < taps; k += 2) {
    const In* __restrict r = rows[k] + x0;
    const In* __restrict q = rows[k + 1] + x0;
    const uint32_t w = weights[k];
    const uint32_t v = weights[k + 1];
    for (int i = 0; i < kBlock; ++i) acc[i] += w * r[i] + v * q[i];
  }
  if (k < taps) {
    const In* __restrict r = rows[k] + x0;
    const uint32_t w = weights[k];
    for (int i = 0; i < kBlock; ++i) acc[i] += w * r[i];
  }
  for (int i = 0; i < kBlock; ++i) out[x0 + i] = Out((acc[i] + kRound<In>) >> kShift<In>);
}

// out[i] = sum over k of weights[k] * rows[k][i], for i < count.
template <class In, class Out>
void VerticalPass(const In* const* rows, const uint16_t* weights, int taps, Out* out,
                  std::ptrdiff_t count) {
  if (count < kBlock) {
    for (std::ptrdiff_t i = 0; i < count; ++i) {
      uint32_t acc = 0;
      for (int k = 0; k < taps; ++k) acc += uint32_t(weights[k]) * rows[k][i];
      out[i] = Out((acc + kRound<In>) >> kShift<In>);
    }
    return;
  }
  std::ptrdiff_t x0 = 0;
  for (; x0 + kBlock <= count; x0 += kBlock) VerticalBlock(rows, weights, taps, x0, out);
  // The last block overlaps the previous one; it writes the same values there again.
  if (x0 < count) VerticalBlock(rows, weights, taps, count - kBlock, out);
}

// N is the tap count when known at compile time (fully unrolled), 0 for the filter's own.
template <class In, class Out, int C, int N>
void HorizontalTaps(const In* __restrict in, const AxisFilter& f, Out* __restrict out) {
  const int taps = N > 0 ? N : f.taps;
  const int32_t* first = f.first.get();
  const uint16_t* w = f.weights.get();
  for (int32_t x = 0; x < f.output_size; ++x, w += taps) {
    const In* p = in + std::ptrdiff_t(first[x]) * C;
    uint32_t acc[C] = {};
#pragma GCC unroll 8
    for (int k = 0; k < taps; ++k) {
      const uint32_t weight = w[k];
#pragma GCC unroll 3
      for (int c = 0; c < C; ++c) acc[c] += weight * p[k * C + c];
    }
#pragma GCC unroll 3
    for (int c = 0; c < C; ++c) out[x * C + c] = Out((acc[c] + kRound<In>) >> kShift<In>);
  }
}

template <class In, class Out, int C, std::size_t... N>
constexpr auto HorizontalTable(std::index_sequence<N...>) {
  return std::array{&HorizontalTaps<In, Out, C, int(N)>...};
}

template <class In, class Out, int C>
void HorizontalPassOf(const In* in, const AxisFilter& f, Out* out) {
  static constexpr auto kByTaps = HorizontalTable<In, Out, C>(std::make_index_sequence<9>());
  kByTaps[std::size_t(f.taps) < kByTaps.size() ? f.taps : 0](in, f, out);
}

template <class In, class Out>
void HorizontalPass(const In* in, const AxisFilter& f, int channels, Out* out) {
  if (channels == 3)
    HorizontalPassOf<In, Out, 3>(in, f, out);
  else
    HorizontalPassOf<In, Out, 1>(in, f, out);
}

// The taps of output row y that carry weight, as row pointers into `row_of`.
template <class T, class RowOf>
int GatherRows(const AxisFilter& v, int32_t y, RowOf row_of, const T** rows, uint16_t* weights) {
  const uint16_t* w = v.weights.get() + std::ptrdiff_t(y) * v.taps;
  int used = 0;
  for (int k = 0; k < v.taps; ++k) {
    if (w[k] == 0) continue;
    rows[used] = row_of(v.first[y] + k);
    weights[used] = w[k];
    ++used;
  }
  return used;
}

// Receives the scaled rows in order, top row first.
class RowTarget {
 public:
  virtual ~RowTarget() = default;
  virtual uint8_t* Row(int32_t y) = 0;
  virtual void Finish(int32_t y) = 0;
};

class DirectRows final : public RowTarget {
 public:
  explicit DirectRows(const RasterImage& destination) : destination_(destination) {}
  uint8_t* Row(int32_t y) override { return destination_.Row(y); }
  void Finish(int32_t) override {}

 private:
  const RasterImage& destination_;
};

// Collects bands of scaled rows and turns each band into its columns of the destination, so
// both sides are walked in cache-sized tiles.
class TurnedRows final : public RowTarget {
 public:
  static constexpr int32_t kBandRows = 32;

  TurnedRows(const RasterImage& destination, int32_t scaled_width, int32_t scaled_height,
             int channels)
      : destination_(destination),
        width_(scaled_width),
        height_(scaled_height),
        channels_(channels),
        band_stride_(std::ptrdiff_t(scaled_width) * channels),
        band_(TryAllocate<uint8_t>(std::size_t(band_stride_) * kBandRows)) {}
  bool ok() const { return band_ != nullptr; }

  uint8_t* Row(int32_t y) override { return band_.get() + (y % kBandRows) * band_stride_; }
  void Finish(int32_t y) override {
    if ((y + 1) % kBandRows != 0 && y + 1 != height_) return;
    const int32_t top = y - y % kBandRows;
    const int32_t rows = y - top + 1;
    // Scaled row `top` lands in destination column height - 1 - top; the band's last row
    // in the leftmost of the band's columns.
    uint8_t* columns = destination_.pixels + std::ptrdiff_t(height_ - top - rows) * channels_;
    TurnQuarter(band_.get(), band_stride_, width_, rows, channels_, true, columns,
                destination_.stride);
  }

 private:
  const RasterImage& destination_;
  int32_t width_;
  int32_t height_;
  int channels_;
  std::ptrdiff_t band_stride_;
  std::unique_ptr<uint8_t[]> band_;
};

// Weights the horizontal pass (one sample at a time) against the vertical one (whole rows,
// vectorised) to pick the cheaper order.
bool VerticalFirst(const AxisFilter& h, const AxisFilter& v) {
  constexpr double kHorizontalCost = 4.0;
  const double vertical_first =
      double(v.output_size) *
      (double(h.source_size) * v.taps + kHorizontalCost * double(h.output_size) * h.taps);
  const double horizontal_first =
      kHorizontalCost * double(v.source_size) * double(h.output_size) * h.taps +
      double(v.output_size) * double(h.output_size) * v.taps;
  return vertical_first <= horizontal_first;
}

bool ResampleVerticalFirst(const RasterImage& source, const AxisFilter& h, const AxisFilter& v,
                           int channels, RowTarget& target, int32_t y0, int32_t y1) {
  const std::ptrdiff_t row_samples = std::ptrdiff_t(source.width) * channels;
  auto line = TryAllocate<uint16_t>(std::size_t(row_samples));
  auto rows = TryAllocate<const uint8_t*>(std::size_t(v.taps));
  auto weights = TryAllocate<uint16_t>(std::size_t(v.taps));
  if (!line || !rows || !weights) return false;
  auto source_row = [&](int32_t y) -> const uint8_t* { return source.Row(y); };
  for (int32_t y = y0; y < y1; ++y) {
    const int used = GatherRows(v, y, source_row, rows.get(), weights.get());
    VerticalPass(rows.get(), weights.get(), used, line.get(), row_samples);
    HorizontalPass(line.get(), h, channels, target.Row(y));
    target.Finish(y);
  }
  return true;
}

bool ResampleHorizontalFirst(const RasterImage& source, const AxisFilter& h, const AxisFilter& v,
                             int channels, RowTarget& target) {
  // A ring of horizontally resampled source rows, one slot per vertical tap.
  const std::ptrdiff_t line_samples = std::ptrdiff_t(h.output_size) * channels;
  const int32_t slots = v.taps;
  auto ring = TryAllocate<uint16_t>(std::size_t(line_samples) * std::size_t(slots));
  auto rows = TryAllocate<const uint16_t*>(std::size_t(slots));
  auto weights = TryAllocate<uint16_t>(std::size_t(slots));
  if (!ring || !rows || !weights) return false;
  auto slot_row = [&](int32_t y) -> const uint16_t* {
    return ring.get() + (y % slots) * line_samples;
  };
  int32_t next = 0;  // the next source row to resample horizontally
  for (int32_t y = 0; y < v.output_size; ++y) {
    const int32_t first = v.first[y];
    next = std::max(next, first);
    for (; next < first + v.taps; ++next)
      HorizontalPass(source.Row(next), h, channels, ring.get() + (next % slots) * line_samples);
    const int used = GatherRows(v, y, slot_row, rows.get(), weights.get());
    VerticalPass(rows.get(), weights.get(), used, target.Row(y), line_samples);
    target.Finish(y);
  }
  return true;
}

template <int kBytes>
void TurnTiles(const uint8_t* origin, std::ptrdiff_t step_x, std::ptrdiff_t step_y, int32_t width,
               int32_t height, uint8_t* destination, std::ptrdiff_t stride) {
  // Destination (x, y) takes the source pixel at origin + x * step_x + y * step_y.
  constexpr int32_t kTile = 32;
  for (int32_t ty = 0; ty < height; ty += kTile) {
    const int32_t end_y = std::min(height, ty + kTile);
    for (int32_t tx = 0; tx < width; tx += kTile) {
      const int32_t end_x = std::min(width, tx + kTile);
      for (int32_t y = ty; y < end_y; ++y) {
        const uint8_t* column = origin + y * step_y;
        uint8_t* row = destination + y * stride;
        for (int32_t x = tx; x < end_x; ++x)
          std::memcpy(row + x * kBytes, column + x * step_x, kBytes);
      }
    }
  }
}

template <int kBytes>
void TurnHalfRows(const uint8_t* source, std::ptrdiff_t source_stride, int32_t width,
                  int32_t height, uint8_t* destination, std::ptrdiff_t stride) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = source + std::ptrdiff_t(height - 1 - y) * source_stride;
    uint8_t* to = destination + y * stride;
    for (int32_t x = 0; x < width; ++x)
      std::memcpy(to + x * kBytes, from + std::ptrdiff_t(width - 1 - x) * kBytes, kBytes);
  }
}

// Output rows of the vertical-first order are independent of each other: a large source (a
// full-resolution photo being reduced for the screen) is shared out in bands of rows.
constexpr int64_t kParallelSourcePixels = int64_t(4) << 20;
// A middling one (a picture scaled to the view) only where the caller asks for it.
constexpr int64_t kParallelMidSourcePixels = int64_t(1) << 19;
std::atomic<unsigned> g_max_bands{8};
thread_local bool t_this_thread_only = false;
thread_local bool t_mid_size_shared = false;

bool ResampleInBands(const RasterImage& source, const AxisFilter& h, const AxisFilter& v,
                     int channels, DirectRows& target) {
  const unsigned bands =
      std::min<unsigned>({g_max_bands.load(), std::max(1u, std::thread::hardware_concurrency()),
                          unsigned(std::max(1, v.output_size / 16))});
  std::vector<char> ok(bands, 0);
  auto band_rows = [&](size_t b) { return int32_t(int64_t(v.output_size) * int64_t(b) / bands); };
  RunParts(bands, [&](size_t b) {
    ok[b] = ResampleVerticalFirst(source, h, v, channels, target, band_rows(b), band_rows(b + 1));
  });
  return std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
}

// The sums of a vertical pass whose taps arrive in several bands: sum[i] (+)= the taps' share,
// rounded only once the last tap is in, so the result is VerticalPass's to the bit.
void AccumulatePass(const uint8_t* const* rows, const uint16_t* weights, int taps, bool fresh,
                    uint32_t* __restrict sum, std::ptrdiff_t count) {
  for (int k = 0; k < taps; ++k) {
    const uint8_t* __restrict r = rows[k];
    const uint32_t w = weights[k];
    if (fresh && k == 0) {
      for (std::ptrdiff_t i = 0; i < count; ++i) sum[i] = w * r[i];
    } else {
      for (std::ptrdiff_t i = 0; i < count; ++i) sum[i] += w * r[i];
    }
  }
}

void RoundSums(const uint32_t* __restrict sum, uint16_t* __restrict out, std::ptrdiff_t count) {
  for (std::ptrdiff_t i = 0; i < count; ++i)
    out[i] = uint16_t((sum[i] + kRound<uint8_t>) >> kShift<uint8_t>);
}

enum class BandOrder { kCopy, kHorizontalFirst, kVerticalFirst };

}  // namespace

bool MakeAxisFilter(int32_t source_size, int32_t output_size, AxisFilter& f) {
  if (source_size <= 0 || output_size <= 0) return false;
  const int64_t n_in = source_size;
  const int64_t n_out = output_size;
  int64_t taps = 1;
  if (n_in > n_out)
    taps = std::min(n_in, (n_in + n_out - 1) / n_out + 1);
  else if (n_in < n_out && n_in >= 2)
    taps = 2;
  f.source_size = source_size;
  f.output_size = output_size;
  f.taps = int32_t(taps);
  f.first = TryAllocate<int32_t>(std::size_t(n_out));
  f.weights = TryAllocate<uint16_t>(std::size_t(n_out) * std::size_t(taps));
  if (!f.first || !f.weights) return false;

  for (int64_t i = 0; i < n_out; ++i) {
    uint16_t* w = f.weights.get() + i * taps;
    if (n_in > n_out) {
      // Output i covers [i n_in, (i + 1) n_in) in units of 1 / n_out source pixel. Each tap
      // gets the rounded cumulative coverage minus its predecessor's, so the sum is exact.
      const int64_t lo = i * n_in;
      const int64_t hi = lo + n_in;
      const int64_t j0 = lo / n_out;
      const int64_t j1 = (hi + n_out - 1) / n_out;
      const int64_t start = std::min(j0, n_in - taps);
      int64_t previous = 0;
      for (int64_t j = j0; j < j1; ++j) {
        const int64_t covered = std::min((j + 1) * n_out, hi) - lo;
        const int64_t cumulative = (covered * kWeightOne + n_in / 2) / n_in;
        w[j - start] = uint16_t(cumulative - previous);
        previous = cumulative;
      }
      f.first[i] = int32_t(start);
    } else if (n_in < n_out) {
      // Centre of output i in source pixels: ((2i + 1) n_in - n_out) / (2 n_out).
      const int64_t numerator = (2 * i + 1) * n_in - n_out;
      const int64_t denominator = 2 * n_out;
      int64_t j0 = 0;
      int64_t far = 0;
      if (numerator > 0) {
        j0 = numerator / denominator;
        far = (numerator % denominator * kWeightOne + denominator / 2) / denominator;
      }
      if (j0 >= n_in - 1) {
        j0 = n_in - 1;
        far = 0;
      }
      const int64_t start = std::min(j0, n_in - taps);
      w[j0 - start] = uint16_t(kWeightOne - far);
      if (far != 0) w[j0 + 1 - start] = uint16_t(far);
      f.first[i] = int32_t(start);
    } else {
      w[0] = uint16_t(kWeightOne);
      f.first[i] = int32_t(i);
    }
  }
  return true;
}

bool ResampleInto(const RasterImage& source, const RasterImage& destination, bool quarter_turn) {
  const int channels = source.bits / 8;
  const int32_t width = quarter_turn ? destination.height : destination.width;
  const int32_t height = quarter_turn ? destination.width : destination.height;
  AxisFilter h;
  AxisFilter v;
  if (!MakeAxisFilter(source.width, width, h) || !MakeAxisFilter(source.height, height, v))
    return false;

  DirectRows direct(destination);
  std::optional<TurnedRows> turned;
  if (quarter_turn) {
    turned.emplace(destination, width, height, channels);
    if (!turned->ok()) return false;
  }
  RowTarget& target = turned ? static_cast<RowTarget&>(*turned) : direct;

  if (h.Identity() && v.Identity()) {
    const std::size_t row_bytes = std::size_t(width) * channels;
    for (int32_t y = 0; y < height; ++y) {
      std::memcpy(target.Row(y), source.Row(y), row_bytes);
      target.Finish(y);
    }
    return true;
  }
  if (!VerticalFirst(h, v)) return ResampleHorizontalFirst(source, h, v, channels, target);
  const int64_t pixels = int64_t(source.width) * source.height;
  if (!turned && !t_this_thread_only && g_max_bands.load() > 1 &&
      (pixels >= kParallelSourcePixels ||
       (pixels >= kParallelMidSourcePixels && t_mid_size_shared)))
    return ResampleInBands(source, h, v, channels, direct);
  return ResampleVerticalFirst(source, h, v, channels, target, 0, v.output_size);
}

void TurnQuarter(const uint8_t* source, std::ptrdiff_t source_stride, int32_t width, int32_t height,
                 int bytes_per_pixel, bool clockwise, uint8_t* destination,
                 std::ptrdiff_t destination_stride) {
  // Clockwise, destination (x, y) is source (y, height - 1 - x); counter-clockwise it is
  // source (width - 1 - y, x).
  const std::ptrdiff_t bpp = bytes_per_pixel;
  const uint8_t* origin = clockwise ? source + std::ptrdiff_t(height - 1) * source_stride
                                    : source + std::ptrdiff_t(width - 1) * bpp;
  const std::ptrdiff_t step_x = clockwise ? -source_stride : source_stride;
  const std::ptrdiff_t step_y = clockwise ? bpp : -bpp;
  if (bytes_per_pixel == 3)
    TurnTiles<3>(origin, step_x, step_y, height, width, destination, destination_stride);
  else
    TurnTiles<1>(origin, step_x, step_y, height, width, destination, destination_stride);
}

void TurnHalf(const uint8_t* source, std::ptrdiff_t source_stride, int32_t width, int32_t height,
              int bytes_per_pixel, uint8_t* destination, std::ptrdiff_t destination_stride) {
  if (bytes_per_pixel == 3)
    TurnHalfRows<3>(source, source_stride, width, height, destination, destination_stride);
  else
    TurnHalfRows<1>(source, source_stride, width, height, destination, destination_stride);
}

void SetMaxThreads(unsigned threads) {
  g_max_bands.store(std::max(1u, threads));
}

MidSizeShared::MidSizeShared() : previous_(t_mid_size_shared) {
  t_mid_size_shared = true;
}

MidSizeShared::~MidSizeShared() {
  t_mid_size_shared = previous_;
}

ThisThreadOnly::ThisThreadOnly() : previous_(t_this_thread_only) {
  t_this_thread_only = true;
}

ThisThreadOnly::~ThisThreadOnly() {
  t_this_thread_only = previous_;
}

}  // namespace lumo::scaling

namespace lumo::scaling {

struct BandedResampler::State {
  AxisFilter h;
  AxisFilter v;
  int bits = 0;
  int channels = 0;
  BandOrder order = BandOrder::kCopy;
  RasterImage destination;
  std::optional<DirectRows> direct;
  std::optional<TurnedRows> turned;
  RowTarget* target = nullptr;
  int32_t fed = 0;       // source rows arrived
  int32_t next_out = 0;  // the first scaled row not yet written
  std::unique_ptr<uint16_t[]> weights;
  // Vertical first: each scaled row's first and past-last source row of weight, one line for the
  // vertical pass, and partial sums for the rows whose taps straddle a band's end.
  std::unique_ptr<int32_t[]> lo;
  std::unique_ptr<int32_t[]> hi;
  std::unique_ptr<const uint8_t*[]> source_rows;
  std::unique_ptr<uint16_t[]> line;
  int32_t sum_slots = 0;
  std::unique_ptr<uint32_t[]> sums;
  // Horizontal first: the ring of horizontally resampled rows, one slot per vertical tap.
  std::unique_ptr<const uint16_t*[]> ring_rows;
  std::unique_ptr<uint16_t[]> ring;

  void Emit(const uint16_t* vertical) {
    HorizontalPass(vertical, h, channels, target->Row(next_out));
    target->Finish(next_out);
    ++next_out;
  }
  bool PrepareVerticalFirst();
  void FeedVerticalFirst(const RasterImage& band);
  void FeedHorizontalFirst(const RasterImage& band);
};

inline bool BandedResampler::State::PrepareVerticalFirst() {
  const int32_t n = v.output_size;
  lo = TryAllocate<int32_t>(std::size_t(n));
  hi = TryAllocate<int32_t>(std::size_t(n));
  if (!lo || !hi) return false;
  for (int32_t y = 0; y < n; ++y) {
    const uint16_t* w = v.weights.get() + std::ptrdiff_t(y) * v.taps;
    int first = 0, last = v.taps - 1;
    while (first < last && w[first] == 0) ++first;
    while (last > first && w[last] == 0) --last;
    lo[y] = v.first[y] + first;
    hi[y] = v.first[y] + last + 1;
    // Rows are written in order, so each row's taps must end no earlier than its predecessor's.
    if (y > 0 && (lo[y] < lo[y - 1] || hi[y] < hi[y - 1])) return false;
  }
  // At most this many scaled rows are ever open at once: those starting before the first open
  // one's taps end.
  for (int32_t y = 0, end = 0; y < n; ++y) {
    end = std::max(end, y);
    while (end < n && lo[end] < hi[y]) ++end;
    sum_slots = std::max(sum_slots, end - y);
  }
  const std::ptrdiff_t row_samples = std::ptrdiff_t(h.source_size) * channels;
  source_rows = TryAllocate<const uint8_t*>(std::size_t(v.taps));
  line = TryAllocate<uint16_t>(std::size_t(row_samples));
  sums = TryAllocate<uint32_t>(std::size_t(row_samples) * std::size_t(sum_slots));
  return source_rows && line && sums;
}

inline void BandedResampler::State::FeedVerticalFirst(const RasterImage& band) {
  const int32_t start = fed;
  const int32_t end = fed + band.height;
  const std::ptrdiff_t row_samples = std::ptrdiff_t(h.source_size) * channels;
  const uint8_t** rows = source_rows.get();
  for (int32_t y = next_out; y < v.output_size && lo[y] < end; ++y) {
    const uint16_t* w = v.weights.get() + std::ptrdiff_t(y) * v.taps;
    int used = 0;
    for (int k = 0; k < v.taps; ++k) {
      const int32_t r = v.first[y] + k;
      if (w[k] == 0 || r < start || r >= end) continue;
      rows[used] = band.Row(r - start);
      weights[std::size_t(used)] = w[k];
      ++used;
    }
    const bool begun = lo[y] < start;
    if (!begun && hi[y] <= end) {  // every tap in this band: the whole-picture pass
      VerticalPass(rows, weights.get(), used, line.get(), row_samples);
      Emit(line.get());
      continue;
    }
    uint32_t* sum = sums.get() + std::ptrdiff_t(y % sum_slots) * row_samples;
    AccumulatePass(rows, weights.get(), used, !begun, sum, row_samples);
    if (hi[y] > end) continue;
    RoundSums(sum, line.get(), row_samples);
    Emit(line.get());
  }
}

inline void BandedResampler::State::FeedHorizontalFirst(const RasterImage& band) {
  const std::ptrdiff_t line_samples = std::ptrdiff_t(h.output_size) * channels;
  const int32_t slots = v.taps;
  auto slot_row = [&](int32_t y) -> const uint16_t* {
    return ring.get() + (y % slots) * line_samples;
  };
  for (int32_t i = 0; i < band.height; ++i) {
    const int32_t r = fed + i;
    // Rows no remaining scaled row reaches are not resampled, as in the whole-picture order.
    if (next_out < v.output_size && r >= v.first[next_out])
      HorizontalPass(band.Row(i), h, channels, ring.get() + (r % slots) * line_samples);
    while (next_out < v.output_size && v.first[next_out] + v.taps - 1 <= r) {
      const int used = GatherRows(v, next_out, slot_row, ring_rows.get(), weights.get());
      VerticalPass(ring_rows.get(), weights.get(), used, target->Row(next_out), line_samples);
      target->Finish(next_out);
      ++next_out;
    }
  }
}

BandedResampler::BandedResampler() = default;
BandedResampler::~BandedResampler() = default;

bool BandedResampler::Begin(int32_t source_width, int32_t source_height,
                            const RasterImage& destination, bool quarter_turn) {
  state_.reset();
  auto state = std::unique_ptr<State>(new (std::nothrow) State);
  if (!state) return false;
  State& s = *state;
  s.bits = destination.bits;
  s.channels = destination.bits / 8;
  s.destination = destination;
  const int32_t width = quarter_turn ? destination.height : destination.width;
  const int32_t height = quarter_turn ? destination.width : destination.height;
  if (!MakeAxisFilter(source_width, width, s.h) || !MakeAxisFilter(source_height, height, s.v))
    return false;
  s.direct.emplace(s.destination);
  s.target = &*s.direct;
  if (quarter_turn) {
    s.turned.emplace(s.destination, width, height, s.channels);
    if (!s.turned->ok()) return false;
    s.target = &*s.turned;
  }
  s.weights = TryAllocate<uint16_t>(std::size_t(s.v.taps));
  if (!s.weights) return false;
  if (s.h.Identity() && s.v.Identity()) {
    s.order = BandOrder::kCopy;
  } else if (VerticalFirst(s.h, s.v)) {
    s.order = BandOrder::kVerticalFirst;
    if (!s.PrepareVerticalFirst()) return false;
  } else {
    s.order = BandOrder::kHorizontalFirst;
    const std::ptrdiff_t line_samples = std::ptrdiff_t(s.h.output_size) * s.channels;
    s.ring = TryAllocate<uint16_t>(std::size_t(line_samples) * std::size_t(s.v.taps));
    s.ring_rows = TryAllocate<const uint16_t*>(std::size_t(s.v.taps));
    if (!s.ring || !s.ring_rows) return false;
  }
  state_ = std::move(state);
  return true;
}

bool BandedResampler::Feed(const RasterImage& band) {
  if (!state_) return false;
  State& s = *state_;
  if (band.pixels == nullptr || band.width != s.h.source_size || band.bits != s.bits ||
      band.height <= 0 || band.height > s.v.source_size - s.fed ||
      band.stride < std::ptrdiff_t(band.width) * s.channels)
    return false;
  switch (s.order) {
    case BandOrder::kCopy:
      for (int32_t i = 0; i < band.height; ++i) {
        std::memcpy(s.target->Row(s.fed + i), band.Row(i), std::size_t(band.width) * s.channels);
        s.target->Finish(s.fed + i);
      }
      s.next_out = s.fed + band.height;
      break;
    case BandOrder::kVerticalFirst:
      s.FeedVerticalFirst(band);
      break;
    case BandOrder::kHorizontalFirst:
      s.FeedHorizontalFirst(band);
      break;
  }
  s.fed += band.height;
  return true;
}

int32_t BandedResampler::RowsDone() const {
  if (!state_) return 0;
  if (!state_->turned) return state_->next_out;
  return state_->next_out == state_->v.output_size ? state_->destination.height : 0;
}

}  // namespace lumo::scaling
