#pragma once
// Rules the program and the bridge library share without linking each other: the page sizes of
// the page-layout printer and how a page's name is cut and shown. Header-only on purpose.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pagelayout/page_records.h"

namespace lumo {

// The papers of the page-layout printer, portrait; landscape exchanges height and width.
struct PageLayoutPaper {
  int32_t height = 0;
  int32_t width = 0;
  uint8_t paper_code = 0;
  const char* label = "";  // "4x6"
};
inline constexpr PageLayoutPaper kPageLayoutPapers[] = {
    {1840, 1244, 3, "4x6"},
    {2140, 1544, 6, "5x7"},
    {2434, 1844, 9, "6x8"},
    {2740, 1844, 12, "6x9"},
};

// Why a page of this size is no page of the printer, or nothing when it is one.
inline std::optional<std::string> PageSizeProblem(int32_t page_height, int32_t page_width) {
  for (const PageLayoutPaper& paper : kPageLayoutPapers)
    if ((paper.height == page_height && paper.width == page_width) ||
        (paper.width == page_height && paper.height == page_width))
      return std::nullopt;
  return "the page is " + std::to_string(page_width) + " x " + std::to_string(page_height) +
         " pixels, which is no 720M paper (4x6, 5x7, 6x8 or 6x9)";
}

// At most the 39 bytes a page record holds, cut before a letter whose bytes would not all fit.
inline std::string CutPageName(std::string_view name) {
  constexpr std::size_t kMax = kPageNameCapacity - 1;
  if (name.size() <= kMax) return std::string(name);
  std::size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

// The text as valid UTF-8: every byte that does not belong to a well-formed letter becomes
// U+FFFD. Names come from files and may have been cut inside a letter by older writers.
inline std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const unsigned char c = byte(i + k);
      whole = k == 1 ? c >= low && c <= high : (c & 0xC0) == 0x80;
    }
    if (whole) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace lumo
