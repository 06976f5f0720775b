/*
 * Builds and splits integers byte by byte with shifts, so neither the host's byte order nor
 * alignment matters; callers make sure that two or four bytes are there, since no length is
 * checked.
 */
#pragma once
// Explicit little- and big-endian field access for byte-exact formats.

#include <cstdint>
#include <cstring>

namespace lumo {

inline uint16_t ReadLE16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
// Each byte is widened first: as an int, 0x80 shifted left by 24 would run into the sign bit.
inline uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Reinterprets the same 32 bits, so four bytes of 0xFF give -1.
inline int32_t ReadLE32s(const uint8_t* p) {
  return int32_t(ReadLE32(p));
}
inline uint16_t ReadBE16(const uint8_t* p) {
  return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t ReadBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void WriteLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void WriteLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void WriteBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void WriteBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace lumo
