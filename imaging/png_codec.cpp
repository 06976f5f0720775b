#include "imaging/codec_formats.h"

namespace lumo::codec {

Result<std::unique_ptr<PictureDecoder>> OpenPng(std::span<const uint8_t>) {
  return Status::Fail("png decoding is not built yet");
}

}  // namespace lumo::codec

namespace lumo::codec {
Result<std::vector<uint8_t>> EncodePng(const RasterImage&) {
  return Status::Fail("png encoding is not built yet");
}
}  // namespace lumo::codec
