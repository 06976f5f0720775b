#pragma once
// The resampling component bound as "QKSclRo3.dll": prepare a resampling to a destination size
// (optionally with a quarter turn), then resample 8- or 24-bit pictures, whole or band by band.

#include <cstdint>

#include "platform/library.h"
#include "platform/raster_record.h"

namespace lumo {

inline constexpr const char* kScalerLibrary = "QKSclRo3.dll";

class ScalerObject : public LibraryObject {
 public:
  // Prepares a resampling to width x height turned by `angle` degrees (0, or 90 for a quarter
  // turn clockwise) and reports the size the result will have (exchanged for a quarter turn).
  virtual bool Prepare(int32_t width, int32_t height, float angle, int32_t* result_width,
                       int32_t* result_height) = 0;
  // Fills the caller-prepared destination with the source resampled to the destination's size,
  // turned as prepared; same bit depth (8 or 24) on both sides.
  virtual bool Resample(const RasterImage& source, const RasterImage& destination) = 0;
  // The same resampling for a source whose rows arrive top to bottom, as a decoder delivers
  // them: BeginBands takes the source's full size and the destination (sized and turned as
  // prepared, the source's depth), each FeedBand the next rows of the source, and every
  // destination row whose source rows have all arrived is written before FeedBand returns. The
  // pixels are those Resample gives for the whole source. A band's rows are not read after
  // FeedBand returns; the destination must stay until the last band.
  virtual bool BeginBands(int32_t source_width, int32_t source_height,
                          const RasterImage& destination) = 0;
  virtual bool FeedBand(const RasterImage& band) = 0;
  // The destination rows complete since BeginBands, from the top; with a quarter turn none are
  // before the last band, after which all are.
  virtual int32_t BandRowsDone() const = 0;
};

namespace qkscl {
extern const BuiltinComponent kComponent;
}

}  // namespace lumo
