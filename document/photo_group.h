#pragma once
// Photo frames belong to numbered groups, 1 to kPhotoGroupCount, that the program and its files
// letter A to D.

#include <cstdint>
#include <string>

namespace lumo {

inline constexpr uint32_t kPhotoGroupCount = 4;

constexpr bool IsPhotoGroup(uint32_t group) {
  return group >= 1 && group <= kPhotoGroupCount;
}

// "A" to "D"; "?" for a number outside the groups.
inline std::string GroupLetter(uint32_t group) {
  return IsPhotoGroup(group) ? std::string(1, char('A' + group - 1)) : "?";
}

}  // namespace lumo
