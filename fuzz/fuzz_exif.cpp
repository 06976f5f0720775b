// The Exif orientation reader of proofs on any bytes, as a camera JPEG's headers reach it.
#include <cstddef>
#include <cstdint>

#include "compose/photo_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)lumo::UprightTurn(std::span<const uint8_t>(data, size));
  return 0;
}
