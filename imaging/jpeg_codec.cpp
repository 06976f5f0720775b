#include "imaging/codec_formats.h"

namespace lumo::codec {

Result<std::unique_ptr<PictureDecoder>> OpenJpeg(std::span<const uint8_t>) {
  return Status::Fail("jpeg decoding is not built yet");
}

}  // namespace lumo::codec

namespace lumo::codec {
Result<std::vector<uint8_t>> EncodeJpeg(const RasterImage&, int) {
  return Status::Fail("jpeg encoding is not built yet");
}
}  // namespace lumo::codec
