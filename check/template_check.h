#pragma once
// The checks themselves, on a page, its mask and its photo frames, wherever they came from: a file
// opened as Open opens it (check_file.h) or the document in an editor window (check_document.h).

#include <cstdint>
#include <optional>
#include <vector>

#include "check/finding.h"
#include "imaging/raster_image.h"

namespace lumo {

// The section of the localisation file that holds the checker's texts.
inline constexpr const char* kCheckSection = "Check";

struct CheckInput {
  uint32_t page_width = 0;
  uint32_t page_height = 0;
  // 8-bit, of the page's size, in page coordinates (as Save stores it); null: no hole checks.
  const RasterImage* mask = nullptr;
  std::vector<CheckedFrame> frames;  // in file (stacking) order
  std::optional<uint64_t> file_size;
};

// A hole counts when it is larger than a thousandth of the page.
int64_t SmallestHoleArea(uint32_t page_width, uint32_t page_height);

// In this order: frames off the page, holes without a frame, holes covered in part, frames
// without a hole, skipped groups, overlapping frames, the file's size.
std::vector<Finding> CheckTemplate(const CheckInput& input);

// LookupText in the checker's section, then %1, %2, ... replaced by `args`.
std::string CheckText(const char* english, const std::vector<std::string>& args = {});

}  // namespace lumo
