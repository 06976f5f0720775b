#include "imaging/codec_formats.h"

namespace lumo::codec {

Result<std::unique_ptr<PictureDecoder>> OpenBmp(std::span<const uint8_t>) {
  return Status::Fail("bmp decoding is not built yet");
}

}  // namespace lumo::codec

namespace lumo::codec {
Result<std::vector<uint8_t>> EncodeBmp(const RasterImage&) {
  return Status::Fail("bmp encoding is not built yet");
}
}  // namespace lumo::codec
