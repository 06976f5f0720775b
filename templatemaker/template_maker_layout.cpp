/*
 * Holds the region tables for two sticker papers and derives the rest of a Template Maker page
 * from the paper and orientation. NormaliseTemplateMakerKind comes first: its result selects the
 * page size and the table, which Expand turns into separate rectangles. The zoom and the
 * checkerboard depend on nothing but their arguments.
 */
#include "templatemaker/template_maker_layout.h"

#include <algorithm>
#include <cstring>

namespace lumo {
namespace {

// `count` rectangles, the k-th moved by k steps.
struct RegionRow {
  int count;
  Rect first;
  int32_t step_x;
  int32_t step_y;
};

// The first row's left edges are 65, 453, 841 and 1229. Each rectangle is 358 wide and the step
// 388, which leaves 30 pixels between neighbours.
constexpr RegionRow kPaper2Portrait[] = {
    {4, {65, 4, 423, 528}, 388, 0},
    {2, {55, 551, 815, 1671}, 782, 0},
    {4, {65, 1695, 423, 2219}, 388, 0},
};
// Turned on its side, a row becomes a column stepping down the page, and the first entry is the
// rightmost column.
constexpr RegionRow kPaper2Landscape[] = {
    {4, {1796, 65, 2320, 423}, 0, 388},
    {2, {653, 55, 1773, 815}, 0, 782},
    {4, {110, 65, 634, 423}, 0, 388},
};
constexpr RegionRow kPaper3Portrait[] = {
    {4, {65, 4, 423, 528}, 388, 0},
    {4, {65, 566, 423, 1090}, 388, 0},
    {4, {65, 1128, 423, 1652}, 388, 0},
    {4, {65, 1690, 423, 2214}, 388, 0},
};
// The portrait table turned a quarter: top and bottom are the old left and right, and x is 2324
// minus the old y. The first entry's 4 to 528 thus becomes 1796 to 2320.
constexpr RegionRow kPaper3Landscape[] = {
    {4, {1796, 65, 2320, 423}, 0, 388},
    {4, {1234, 65, 1758, 423}, 0, 388},
    {4, {672, 65, 1196, 423}, 0, 388},
    {4, {110, 65, 634, 423}, 0, 388},
};

template <std::size_t N>
std::vector<Rect> Expand(const RegionRow (&rows)[N]) {
  std::vector<Rect> regions;
  for (const RegionRow& row : rows) {
    for (int k = 0; k < row.count; ++k) {
      const int32_t dx = row.step_x * k, dy = row.step_y * k;
      regions.push_back(
          {row.first.left + dx, row.first.top + dy, row.first.right + dx, row.first.bottom + dy});
    }
  }
  return regions;
}

}  // namespace

TemplateMakerKind NormaliseTemplateMakerKind(int32_t paper, int32_t orientation) {
  return {Index(NormalisePaper(PaperKind(paper))),
          Index(NormaliseOrientation(Orientation(orientation)))};
}

PageSize TemplateMakerPageSize(const TemplateMakerKind& kind) {
  return PageSizeTable::Lookup(kPrinterKxR900, PaperKind(kind.paper),
                               Orientation(kind.orientation));
}

const char* TemplateMakerTitle(int32_t paper) {
  static const char* const kTitles[] = {"Template Photo", "Template 1x1 Sticker",
                                        "Template 4/2/4 Sticker", "Template 4x4 Sticker"};
  // Normalising keeps the index within the four titles for any number passed in.
  return kTitles[Index(NormalisePaper(PaperKind(paper)))];
}

std::vector<Rect> TemplateMakerRegions(const TemplateMakerKind& kind) {
  const bool portrait = kind.orientation == Index(kPortrait);
  switch (kind.paper) {
    case 2:
      return portrait ? Expand(kPaper2Portrait) : Expand(kPaper2Landscape);
    case 3:
      return portrait ? Expand(kPaper3Portrait) : Expand(kPaper3Landscape);
    // Papers without a table get one region as large as the page.
    default: {
      const PageSize page = TemplateMakerPageSize(kind);
      return {Rect{0, 0, int32_t(page.width), int32_t(page.height)}};
    }
  }
}

double FitZoomToArea(std::pair<int32_t, int32_t> client, PageSize page) {
  // For a client area of 820 x 660 and a page of 1632 x 2448 the ratios are 0.490 and 0.245, so
  // the height decides. Nothing caps the result at 1.
  return std::min((client.first - 20) / double(page.width),
                  (client.second - 60) / double(page.height));
}

void PaintCheckerboard(const RasterImage& picture) {
  if (!picture.HasPixels() || picture.bits != 24) return;
  for (int32_t y = 0; y < picture.height; ++y) {
    uint8_t* row = picture.Row(y);
    const int32_t cell_row = y / kCheckerCell;
    std::memset(row, 0xFF, std::size_t(picture.width) * 3);
    // Grey cells start in column 0 on even cell rows and in column 1 on odd ones.
    for (int32_t x = (cell_row % 2) * kCheckerCell; x < picture.width; x += 2 * kCheckerCell) {
      // The last cell is cut at the picture's edge. In row 7 of a picture 18 wide, grey starts at
      // 5 and 15, and the second cell ends at 18, not 20.
      const int32_t end = std::min(picture.width, x + kCheckerCell);
      std::memset(row + std::size_t(x) * 3, kCheckerGrey, std::size_t(end - x) * 3);
    }
  }
}

}  // namespace lumo
