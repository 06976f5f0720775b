/*
 * Feeds the fuzzer's bytes to the JPEG decoder through DecodeBoth.
 */
#include "fuzz/decode_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumo::fuzz::DecodeBoth(data, size, lumo::PictureType::kJpeg);
  return 0;
}
