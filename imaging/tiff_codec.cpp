#include "imaging/codec_formats.h"

namespace lumo::codec {

Result<std::unique_ptr<PictureDecoder>> OpenTiff(std::span<const uint8_t>) {
  return Status::Fail("tiff decoding is not built yet");
}

}  // namespace lumo::codec
