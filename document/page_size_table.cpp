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

int32_t NormalisePrinter(int32_t printer) {
  return printer >= 0 && printer < kPrinterCount ? printer : kPrinterKxR900;
}

int32_t NormalisePaper(int32_t paper) {
  return paper >= 0 && paper < kPaperCount ? paper : 0;
}

int32_t NormaliseOrientation(int32_t orientation) {
  return orientation == kPortrait ? kPortrait : kLandscape;
}

PageSize PageSizeTable::Lookup(int32_t printer, int32_t paper, int32_t orientation) {
  PageSize size = kPortraitSizes[NormalisePrinter(printer)][NormalisePaper(paper)];
  if (NormaliseOrientation(orientation) == kLandscape) std::swap(size.width, size.height);
  return size;
}

const char* PageSizeTable::PrinterLabel(int32_t printer) {
  return kPrinterLabels[NormalisePrinter(printer)];
}

}  // namespace lumo
