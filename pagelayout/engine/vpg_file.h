#pragma once
// The layout file ("vpg") of our page-layout engine: one page with its photo groups, the template
// and the mask as PNG streams, and a CRC-32 over the whole file. The layout is told in FORMAT.md
// beside this file.

#include <cstdint>
#include <span>
#include <vector>

#include "pagelayout/page_records.h"
#include "platform/result.h"

namespace lumo::vpg {

inline constexpr uint8_t kMagic[4] = {'L', 'V', 'P', 'G'};
inline constexpr uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderBytes = 16;
inline constexpr std::size_t kPageBytes = 60;
inline constexpr std::size_t kGroupBytes = 12;
inline constexpr std::size_t kPictureHeaderBytes = 16;
inline constexpr std::size_t kCrcBytes = 4;

// What a reader accepts; each is checked before anything of that size is allocated.
inline constexpr int32_t kMaxSide = 16384;                // page and picture sides
inline constexpr uint32_t kMaxGroups = 1024;              // groups of one page
inline constexpr uint32_t kMaxFrames = 65536;             // positions of one page
inline constexpr uint64_t kMaxPictureBytes = 256u << 20;  // one decoded picture
inline constexpr uint64_t kMaxFileBytes = 1024ull << 20;  // a whole file

// The file's bytes for a page the program built. The template must be 24 bits a pixel; the mask
// may be 8 or 24 (of which each pixel's first byte is kept).
Result<std::vector<uint8_t>> EncodePage(const PageModeData& page);

// Fills a zero-filled record from a file's bytes. On success the record holds blocks of the
// engine that only FreePage frees; on failure nothing stays allocated and the record is zero.
Status DecodePage(std::span<const uint8_t> bytes, PageModeData* page);

// Frees what DecodePage allocated and zero-fills the record.
void FreePage(PageModeData* page);

// CRC-32 (the one of zlib and PNG) of the bytes.
uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace lumo::vpg
