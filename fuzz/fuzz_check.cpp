// The checker on any bytes, as `lumo check` runs it: the opening, what the reading passes over
// (member blocks read again), the mask placed on the page and its one pass.
#include <cstddef>
#include <cstdint>

#include "check/check_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"fuzz.w4a", "fuzz.w4d", "fuzz.v5a"};
  (void)lumo::CheckTemplateBytes(std::span<const uint8_t>(data, size), kNames[size % 3]);
  return 0;
}
