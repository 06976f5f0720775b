/*
 * Finds the turn that shows a JPEG upright. UprightTurn walks the header segments to the Exif
 * block and hands its TIFF part to OrientationIn, which searches the first directory only; a
 * length or offset that runs past the data yields no turn.
 */
#include "compose/photo_orientation.h"

#include <cstring>

#include "platform/byte_order.h"

namespace lumo {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// The orientation in a TIFF structure (the Exif block after its "Exif\0\0"), 0 when absent.
uint16_t OrientationIn(std::span<const uint8_t> tiff) {
  if (tiff.size() < 8) return 0;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
  const auto u16 = [&](size_t at) { return little ? ReadLE16(&tiff[at]) : ReadBE16(&tiff[at]); };
  const auto u32 = [&](size_t at) { return little ? ReadLE32(&tiff[at]) : ReadBE32(&tiff[at]); };
  if (u16(2) != 42) return 0;
  // Held in 64 bits so that adding to a large offset cannot wrap past the size tests.
  const uint64_t ifd = u32(4);
  if (ifd + 2 > tiff.size()) return 0;
  const uint16_t count = u16(size_t(ifd));
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t entry = ifd + 2 + 12 * i;
    if (entry + 12 > tiff.size()) return 0;
    if (u16(size_t(entry)) != kOrientationTag) continue;
    // A single short fits in the entry's own value field, at byte 8, so no further offset is
    // followed.
    if (u16(size_t(entry) + 2) != kShortType || u32(size_t(entry) + 4) != 1) return 0;
    return u16(size_t(entry) + 8);
  }
  return 0;
}

}  // namespace

QuarterTurn UprightTurn(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return QuarterTurn::kNone;
  uint16_t orientation = 0;
  // The segments before the first scan; the Exif block is among the first of them.
  for (size_t at = 2; at + 4 <= jpeg.size() && orientation == 0;) {
    if (jpeg[at] != 0xFF) return QuarterTurn::kNone;
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // the scan or the end: no more headers
    const uint16_t length = ReadBE16(&jpeg[at + 2]);
    // The length counts its own two bytes but not the marker; below 2, the data size computed next
    // would wrap. A length of 16 at position 2 puts the next marker at 20.
    if (length < 2 || at + 2 + length > jpeg.size()) return QuarterTurn::kNone;
    const std::span<const uint8_t> data = jpeg.subspan(at + 4, length - 2u);
    if (marker == 0xE1 && data.size() >= 6 && std::memcmp(data.data(), "Exif\0\0", 6) == 0)
      orientation = OrientationIn(data.subspan(6));
    at += 2 + length;
  }
  switch (orientation) {
    case 3:
      return QuarterTurn::kHalf;
    case 6:
      return QuarterTurn::kClockwise;
    case 8:
      return QuarterTurn::kCounterClockwise;
    default:
      return QuarterTurn::kNone;
  }
}

}  // namespace lumo
