#pragma once
// The tag numbers of the template file layouts (FORMAT.md), for the readers, the writer and the
// tools that walk a file. Tags are stored high byte first.

#include <cstdint>

namespace lumo::tags {

// The current layout's table, in file order.
inline constexpr uint16_t kThumbnail = 0xAAE0;
inline constexpr uint16_t kTemplate = 0xAAE1;
inline constexpr uint16_t kMask = 0xAAE2;
inline constexpr uint16_t kWatermark = 0xAAE3;
inline constexpr uint16_t kGold = 0xAAE4;
inline constexpr uint16_t kFrameList = 0xABE5;
inline constexpr uint16_t kFramePreview = 0xABE6;
inline constexpr uint16_t kGroupPreview = 0xAC00;  // plus the group preview's index
inline constexpr uint16_t kGroupMember = 0xAD00;   // plus the group's index
// Where the table starts: after the magic, the content flags and the three counts.
inline constexpr uint64_t kTableStart = 7;

// The legacy layout's chunks.
inline constexpr uint16_t kLegacyTemplate = 0xAAE3;
inline constexpr uint16_t kLegacyMask = 0xAAE4;
inline constexpr uint16_t kLegacyWatermark = 0xAAE5;
inline constexpr uint16_t kLegacySingleGroup = 0xAAEE;
inline constexpr uint16_t kLegacyMultiGroup = 0xAAEF;
inline constexpr uint16_t kLegacyGroupEntry = 0xAB08;  // plus the group's index

}  // namespace lumo::tags
