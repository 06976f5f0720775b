#pragma once
// The resampling component bound as "QKSclRo3.dll": prepare a resampling to a destination size
// (optionally with a quarter turn), then resample 8- or 24-bit pictures.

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
};

namespace qkscl {
extern const BuiltinComponent kComponent;
}

}  // namespace lumo
