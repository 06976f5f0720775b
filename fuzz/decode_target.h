#pragma once
// The common body of the decoder fuzz targets: open, then decode into both destinations, as the
// layer loaders do.
#include <cstddef>
#include <cstdint>

#include "imaging/picture_codec.h"

namespace lumo::fuzz {

inline void DecodeBoth(const uint8_t* data, size_t size, PictureType type) {
  std::span<const uint8_t> bytes(data, size);
  for (int bits : {24, 8}) {
    auto decoder = OpenPictureDecoder(bytes, type);
    if (!decoder) return;
    const PictureInfo& info = (*decoder)->info();
    // Keep each run small; the size limits themselves are tested elsewhere.
    if (uint64_t(info.width) * uint64_t(info.height) > (uint64_t(1) << 24)) return;
    PlainPicture target = PlainPicture::Create(info.width, info.height, bits);
    if (!target) return;
    (void)(*decoder)->ReadInto(target.image());
  }
}

}  // namespace lumo::fuzz
