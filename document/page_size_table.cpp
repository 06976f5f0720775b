/*
 * Turns a printer, a paper and an orientation into a page size in pixels, and a printer into its
 * label, from constant tables. The sizes are stored for portrait alone. Printer and paper are
 * brought into range before they serve as subscripts, so an unset value such as kNoPaper still
 * selects a real entry.
 */
#include "document/page_size_table.h"

#include <utility>

namespace lumo {

namespace {

// Portrait sizes, [printer][paper].
constexpr PageSize kPortraitSizes[kPrinterCount][kPaperCount] = {
    {{1632, 2448}, {1632, 2448}, {1632, 2324}, {1632, 2324}},
    {{1240, 1844}, {1544, 2140}, {1844, 2434}, {1844, 2740}},
    // The P230T has one page whatever the paper.
    {{1248, 1836}, {1248, 1836}, {1248, 1836}, {1248, 1836}},
    {{1244, 1840}, {1544, 2140}, {1844, 2434}, {1844, 2740}},
};

constexpr const char* kPrinterLabels[kPrinterCount] = {"Vexa KX-R900", "Vexa P810T/P818T",
                                                       "Vexa P230T", "Vexa 720M"};

}  // namespace

PrinterModel NormalisePrinter(PrinterModel printer) {
  return Index(printer) >= 0 && Index(printer) < kPrinterCount ? printer : kPrinterKxR900;
}

PaperKind NormalisePaper(PaperKind paper) {
  return Index(paper) >= 0 && Index(paper) < kPaperCount ? paper : PaperKind::kPhoto;
}

Orientation NormaliseOrientation(Orientation orientation) {
  return orientation == kPortrait ? kPortrait : kLandscape;
}

PageSize PageSizeTable::Lookup(PrinterModel printer, PaperKind paper, Orientation orientation) {
  PageSize size = kPortraitSizes[Index(NormalisePrinter(printer))][Index(NormalisePaper(paper))];
  // `size` is a copy, so the swap leaves the table alone: 1544 x 2140 comes back as 2140 x 1544.
  if (NormaliseOrientation(orientation) == kLandscape) std::swap(size.width, size.height);
  return size;
}

const char* PageSizeTable::PrinterLabel(PrinterModel printer) {
  return kPrinterLabels[Index(NormalisePrinter(printer))];
}

}  // namespace lumo
