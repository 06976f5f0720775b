#include "imaging/codec_formats.h"

namespace lumo::codec {

Result<std::unique_ptr<PictureDecoder>> OpenGif(std::span<const uint8_t>) {
  return Status::Fail("gif decoding is not built yet");
}

}  // namespace lumo::codec
