#pragma once
// Printer, paper and orientation, and the page size in page pixels they select.

#include <cstdint>

namespace lumo {

// PrinterModel index.
inline constexpr int32_t kPrinterKxR900 = 0;
inline constexpr int32_t kPrinterP810T = 1;
inline constexpr int32_t kPrinterP230T = 2;
inline constexpr int32_t kPrinter720M = 3;
inline constexpr int32_t kPrinterCount = 4;
inline constexpr int32_t kPaperCount = 4;

// Orientation.
inline constexpr int32_t kPortrait = 1;
inline constexpr int32_t kLandscape = 2;

// Out-of-range printers and papers are taken as 0; any orientation but portrait is landscape.
int32_t NormalisePrinter(int32_t printer);
int32_t NormalisePaper(int32_t paper);
int32_t NormaliseOrientation(int32_t orientation);

struct PageSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PageSize&) const = default;
};

struct PageSizeTable {
  // Normalises its arguments first; landscape swaps width and height.
  static PageSize Lookup(int32_t printer, int32_t paper, int32_t orientation);
  // The label of the New dialog's printer list, for a normalised printer.
  static const char* PrinterLabel(int32_t printer);
};

}  // namespace lumo
