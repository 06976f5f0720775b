#pragma once
// The image-filter component bound as "QKSIP3.dll". The template file writer uses one of its
// operations, 26, to bring the gold picture into stored form: an inversion of levels, so foil
// (level 1) is stored light and the rest (255) dark.

#include <cstdint>

#include "platform/library.h"
#include "platform/raster_record.h"

namespace lumo {

inline constexpr const char* kImageFilterLibrary = "QKSIP3.dll";
inline constexpr int kFilterInvertLevels = 26;

class ImageFilterObject : public LibraryObject {
 public:
  // Applies filter `operation` from source to the caller-prepared destination of the same
  // geometry. Only operation 26 is provided; the three parameters and the level are accepted as
  // the caller passes them (0, 0, 0 and 128) and do not change the inversion.
  virtual bool Filter(const RasterImage& source, const RasterImage& destination, int operation,
                      int parameter1, int parameter2, int parameter3, int level) = 0;
};

namespace qksip {
extern const BuiltinComponent kComponent;
}

}  // namespace lumo
