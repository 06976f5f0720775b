#pragma once
// Pixel kernels behind the resampling component and the rotation primitives: separable
// fixed-point resampling (area averaging when reducing, bilinear when enlarging) and blocked
// quarter and half turns. Callers validate the pictures; these only fail when memory runs out.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/raster_record.h"

namespace lumo::scaling {

// Weights of one output sample sum to exactly this, so a flat picture stays exactly flat.
inline constexpr int kWeightBits = 15;
inline constexpr uint32_t kWeightOne = uint32_t(1) << kWeightBits;

// Resampling along one axis: output i is the weighted sum of `taps` consecutive source samples
// starting at first[i]. Every output has the same tap count (unused taps weigh 0), and
// first[i] + taps never passes the source size.
struct AxisFilter {
  int32_t source_size = 0;
  int32_t output_size = 0;
  int32_t taps = 0;
  std::unique_ptr<int32_t[]> first;
  std::unique_ptr<uint16_t[]> weights;  // output_size x taps
  bool Identity() const { return source_size == output_size; }
};

// Box coverage when reducing, bilinear (sample centres aligned) when enlarging, identity when
// equal. False when memory runs out or a size is not positive.
bool MakeAxisFilter(int32_t source_size, int32_t output_size, AxisFilter& filter);

// Resamples `source` into `destination` (both 8- or 24-bit, same depth, any stride). With
// `quarter_turn` the scaled picture is also turned a quarter clockwise, so the destination is
// expected at the turned size. False only when working memory cannot be had.
bool ResampleInto(const RasterImage& source, const RasterImage& destination, bool quarter_turn);

// Resampling of a source whose rows arrive in bands, top to bottom (a picture being decoded):
// each band's rows are read only while Feed runs, and every destination row whose source rows
// have all arrived is written before Feed returns. The pixels are those ResampleInto gives for
// the whole source.
class BandedResampler {
 public:
  BandedResampler();
  ~BandedResampler();
  BandedResampler(const BandedResampler&) = delete;
  BandedResampler& operator=(const BandedResampler&) = delete;

  // For a source_width x source_height source of the destination's depth (8 or 24 bits); the
  // destination must outlive the feeding. False when working memory cannot be had.
  bool Begin(int32_t source_width, int32_t source_height, const RasterImage& destination,
             bool quarter_turn);
  // The next band.height source rows (band.width is the source's). False when nothing was
  // begun or the band does not fit: wrong width or depth, or rows past the source's last.
  bool Feed(const RasterImage& band);
  // The destination rows complete so far, from the top; with a quarter turn none are before the
  // last band, after which all are.
  int32_t RowsDone() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Large reductions share their rows among up to this many threads (default 8, never more than the
// processor has; 1 = this thread only, as the single-threaded comparison benchmark wants).
void SetMaxThreads(unsigned threads);
// While one lives, the thread's resamplings of middling pictures (half a megapixel and up) share
// their rows among threads as large ones do: for the display work a window waits on.
class MidSizeShared {
 public:
  MidSizeShared();
  ~MidSizeShared();
  MidSizeShared(const MidSizeShared&) = delete;
  MidSizeShared& operator=(const MidSizeShared&) = delete;

 private:
  bool previous_;
};
// While one lives, the resamplings of the thread that made it stay on that thread: for the workers
// of a batch, whose siblings already keep every core busy.
class ThisThreadOnly {
 public:
  ThisThreadOnly();
  ~ThisThreadOnly();
  ThisThreadOnly(const ThisThreadOnly&) = delete;
  ThisThreadOnly& operator=(const ThisThreadOnly&) = delete;

 private:
  bool previous_;
};

// Blocked quarter turn of a width x height picture of `bytes_per_pixel` (1 or 3) into a
// height x width destination. Clockwise: source (x, y) goes to (height - 1 - y, x);
// counter-clockwise: to (y, width - 1 - x).
void TurnQuarter(const uint8_t* source, std::ptrdiff_t source_stride, int32_t width, int32_t height,
                 int bytes_per_pixel, bool clockwise, uint8_t* destination,
                 std::ptrdiff_t destination_stride);
// Half turn: source (x, y) goes to (width - 1 - x, height - 1 - y).
void TurnHalf(const uint8_t* source, std::ptrdiff_t source_stride, int32_t width, int32_t height,
              int bytes_per_pixel, uint8_t* destination, std::ptrdiff_t destination_stride);

}  // namespace lumo::scaling
