#pragma once
// What the template checker reports: one finding per thing that would print wrong, with the frame
// or the region of the page it concerns and a sentence for the studio user.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/photo_group.h"
#include "platform/raster_record.h"

namespace lumo {

enum class FindingLevel { kError, kWarning };

enum class FindingCode {
  kFrameOffPage,
  kHoleWithoutFrame,
  kHoleNotCovered,
  kFrameWithoutHole,
  kGroupGap,
  kFramesOverlap,
  kNearSizeLimit,
  kOverSizeLimit,
  kThumbnailUnreadable,
  // Things the Open command passes over without a word.
  kFrameLeftOut,
  kFrameInTwoGroups,
  kPictureSize,
  kUnknownFlags,
};

// A photo frame as the checker sees it: its place in file (or stacking) order and its group.
struct CheckedFrame {
  int index = 0;       // 0-based, among the photo frames only
  uint32_t group = 0;  // 1-4 (A-D)
  Rect rect;           // page pixels
  bool operator==(const CheckedFrame&) const = default;
};

struct Finding {
  FindingLevel level = FindingLevel::kWarning;
  FindingCode code = FindingCode::kFrameOffPage;
  std::optional<CheckedFrame> frame;  // the frame it concerns, when it concerns one
  std::optional<Rect> region;         // the part of the page it concerns (a hole, an overlap)
  std::string text;                   // localised
  bool operator==(const Finding&) const = default;
};

// The short code scripts see: "frame-off-page", "hole-without-frame", ...
std::string_view FindingCodeName(FindingCode code);
std::string_view FindingLevelName(FindingLevel level);

}  // namespace lumo
