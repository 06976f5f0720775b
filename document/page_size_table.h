#pragma once
// Printer, paper and orientation, and the page size in page pixels they select.

#include <cstdint>

namespace lumo {

// The printer a template is made for. Stored as a signed 32-bit index; values outside the four
// models can come from outside and are normalised where a page size is needed.
enum class PrinterModel : int32_t { kKxR900 = 0, kP810T = 1, kP230T = 2, k720M = 3 };
inline constexpr PrinterModel kPrinterKxR900 = PrinterModel::kKxR900;
inline constexpr PrinterModel kPrinterP810T = PrinterModel::kP810T;
inline constexpr PrinterModel kPrinterP230T = PrinterModel::kP230T;
inline constexpr PrinterModel kPrinter720M = PrinterModel::k720M;
inline constexpr PrinterModel kNoPrinter = PrinterModel(-1);  // not set
inline constexpr int32_t kPrinterCount = 4;

// The paper, an index into the printer's own list: the same index names different papers on
// different printers, hence the shared values.
enum class PaperKind : int32_t {
  kPhoto = 0,  // 4x6 (6x4 on the P810T): the first paper of every printer
  // KX-R900
  kSticker1x1 = 1,
  kSticker424 = 2,
  kSticker4x4 = 3,
  // P810T and 720M
  kPhoto5x7 = 1,
  kPhoto6x8 = 2,
  kPhoto6x9 = 3,
};
inline constexpr PaperKind kNoPaper = PaperKind(-1);  // not set
inline constexpr int32_t kPaperCount = 4;

enum class Orientation : int32_t { kPortrait = 1, kLandscape = 2 };
inline constexpr Orientation kPortrait = Orientation::kPortrait;
inline constexpr Orientation kLandscape = Orientation::kLandscape;

constexpr int32_t Index(PrinterModel printer) {
  return int32_t(printer);
}
constexpr int32_t Index(PaperKind paper) {
  return int32_t(paper);
}
constexpr int32_t Index(Orientation orientation) {
  return int32_t(orientation);
}

// Out-of-range printers and papers are taken as 0; any orientation but portrait is landscape.
PrinterModel NormalisePrinter(PrinterModel printer);
PaperKind NormalisePaper(PaperKind paper);
Orientation NormaliseOrientation(Orientation orientation);

struct PageSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PageSize&) const = default;
};

struct PageSizeTable {
  // Normalises its arguments first; landscape swaps width and height.
  static PageSize Lookup(PrinterModel printer, PaperKind paper, Orientation orientation);
  // The label of the New dialog's printer list, for a normalised printer.
  static const char* PrinterLabel(PrinterModel printer);
};

}  // namespace lumo
