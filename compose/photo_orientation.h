#pragma once
// Which way up a camera photo is meant to be seen. Cameras store a portrait shot as the sensor
// saw it and record the turn that shows it upright in the JPEG's Exif block.

#include <cstdint>
#include <span>

#include "imaging/rotation.h"

namespace lumo {

// The turn that shows the photo upright: from the orientation an Exif block in a JPEG's APP1
// segment records (1 upright, 3 a half turn, 6 a quarter clockwise, 8 a quarter counter-
// clockwise). kNone when there is no such block, it cannot be read, or it asks for a mirror image.
QuarterTurn UprightTurn(std::span<const uint8_t> jpeg);

}  // namespace lumo
