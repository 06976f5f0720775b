/*
 * Checks the lookup from printer, paper and orientation to a page size, and the fallbacks for
 * values outside the table. The parameterised test runs one lookup per row; the plain tests check
 * the normalising functions and the printer labels directly.
 */
#include "document/page_size_table.h"

#include <gtest/gtest.h>

#include <string>

namespace lumo {
namespace {

// Printer and paper are plain integers so that a row can hold an index outside the table; the test
// body casts them.
struct PageCase {
  int32_t printer;
  int32_t paper;
  Orientation orientation;
  PageSize expected;
};

class PageSizeTableTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageSizeTableTest, GivesThePageOfPrinterPaperAndOrientation) {
  const PageCase& c = GetParam();
  EXPECT_EQ(PageSizeTable::Lookup(PrinterModel(c.printer), PaperKind(c.paper), c.orientation),
            c.expected);
}

// Landscape swaps the two sides: printer 0 with paper 2 is 1632 by 2324 upright and 2324 by 1632
// on its side. Rows with a bad paper use printer 1, because its papers 0 and 1 differ, while those
// of printer 0 have the same size.
INSTANTIATE_TEST_SUITE_P(
    Table, PageSizeTableTest,
    ::testing::Values(
        PageCase{0, 0, kPortrait, {1632, 2448}}, PageCase{0, 1, kPortrait, {1632, 2448}},
        PageCase{0, 2, kPortrait, {1632, 2324}}, PageCase{0, 3, kPortrait, {1632, 2324}},
        PageCase{0, 2, kLandscape, {2324, 1632}}, PageCase{1, 0, kPortrait, {1240, 1844}},
        PageCase{1, 1, kPortrait, {1544, 2140}}, PageCase{1, 2, kPortrait, {1844, 2434}},
        PageCase{1, 3, kLandscape, {2740, 1844}}, PageCase{2, 0, kPortrait, {1248, 1836}},
        // The P230T ignores the paper, out-of-range papers included.
        PageCase{2, 1, kPortrait, {1248, 1836}}, PageCase{2, 3, kLandscape, {1836, 1248}},
        PageCase{2, 9, kPortrait, {1248, 1836}}, PageCase{3, 0, kPortrait, {1244, 1840}},
        PageCase{3, 3, kPortrait, {1844, 2740}},
        // Out-of-range printer and paper give 0; any orientation but portrait is landscape.
        PageCase{-1, 0, kPortrait, {1632, 2448}}, PageCase{4, 1, kPortrait, {1632, 2448}},
        PageCase{1, -1, kPortrait, {1240, 1844}}, PageCase{1, 4, kPortrait, {1240, 1844}},
        PageCase{0, 0, Orientation(0), {2448, 1632}},
        PageCase{3, 1, Orientation(-7), {2140, 1544}}));

// An index out of range becomes 0 and is not clamped to the nearest valid one: printer 4 gives 0,
// not 3.
TEST(PageSizeTable, NormalisesIndices) {
  EXPECT_EQ(NormalisePrinter(PrinterModel(-1)), kPrinterKxR900);
  EXPECT_EQ(NormalisePrinter(PrinterModel(3)), PrinterModel(3));
  EXPECT_EQ(NormalisePrinter(PrinterModel(4)), kPrinterKxR900);
  EXPECT_EQ(NormalisePaper(PaperKind(4)), PaperKind(0));
  EXPECT_EQ(NormalisePaper(PaperKind(2)), PaperKind(2));
  EXPECT_EQ(NormaliseOrientation(kPortrait), kPortrait);
  EXPECT_EQ(NormaliseOrientation(Orientation(0)), kLandscape);
  EXPECT_EQ(NormaliseOrientation(kLandscape), kLandscape);
}

TEST(PageSizeTable, PrinterLabels) {
  EXPECT_EQ(std::string(PageSizeTable::PrinterLabel(kPrinterKxR900)), "Vexa KX-R900");
  EXPECT_EQ(std::string(PageSizeTable::PrinterLabel(PrinterModel(1))), "Vexa P810T/P818T");
  EXPECT_EQ(std::string(PageSizeTable::PrinterLabel(PrinterModel(2))), "Vexa P230T");
  EXPECT_EQ(std::string(PageSizeTable::PrinterLabel(PrinterModel(3))), "Vexa 720M");
  // The label lookup has the same fallback, so 7 gives the label of printer 0.
  EXPECT_EQ(std::string(PageSizeTable::PrinterLabel(PrinterModel(7))), "Vexa KX-R900");
}

}  // namespace
}  // namespace lumo
