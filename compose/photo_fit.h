#pragma once
// How a photo fills its frame on a proof: where its pixels land and which of them are taken.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/raster_record.h"

namespace lumo {

enum class PhotoFit {
  kCover,    // aspect kept, fills the frame, centred; what overhangs is cut
  kContain,  // aspect kept, the whole photo inside the frame, centred; white around it
  kStretch,  // the photo's sides follow the frame's, as the Preview shows sample photos
};

// "cover", "contain", "stretch".
std::optional<PhotoFit> PhotoFitFromName(std::string_view name);
const char* PhotoFitName(PhotoFit fit);

// The part of a photo of width x height that is taken (photo pixels) and the page rectangle it is
// scaled onto. Both are at least one pixel on each side for a non-empty frame and photo.
struct PhotoPlacement {
  Rect source;
  Rect target;
  bool operator==(const PhotoPlacement&) const = default;
};
PhotoPlacement PlacePhoto(int32_t width, int32_t height, const Rect& frame, PhotoFit fit);

// The smallest size the whole photo must have so that scaling it onto `frame` never enlarges it:
// what a decoder that reduces while decoding may still give. In photo proportions for cover and
// contain; the frame's sides for stretch.
struct NeededSize {
  double width = 0;
  double height = 0;
};
NeededSize NeededPhotoSize(int32_t width, int32_t height, const Rect& frame, PhotoFit fit);

}  // namespace lumo
