// Where new document windows go: beside the open ones while there is room, then cascaded, always
// inside the part of the area that the floating Layer window leaves free.

#include "editor/window_placement.h"

#include <gtest/gtest.h>

namespace lumo {

// Found by the test library through the type's namespace.
inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

TEST(FreeDocumentAreaTest, TheLargestSideOfTheFloatingWindow) {
  const Rect area{0, 0, 1500, 900};
  const struct {
    const char* name;
    std::optional<Rect> floating;
    Rect free;
  } cases[] = {
      {"none", std::nullopt, area},
      {"outside the area", Rect{1600, 0, 1900, 500}, area},
      {"over the right edge", Rect{1200, -40, 1500, 460}, {0, 0, 1200, 900}},
      {"over the left edge", Rect{-100, 0, 200, 500}, {200, 0, 1500, 900}},
      {"a wide strip at the top", Rect{0, 0, 1500, 200}, {0, 200, 1500, 900}},
      {"covering it all", Rect{-10, -10, 1600, 1000}, area},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FreeDocumentArea(area, c.floating), c.free);
  }
}

TEST(PlaceDocumentWindowTest, BesideTheOpenWindowsThenCascadedAndAlwaysInside) {
  const Rect free{0, 0, 1200, 900};
  std::vector<Rect> open;
  // Two full-height windows fit side by side; the third and fourth cascade from the corner.
  const Rect expected[] = {
      {0, 0, 520, 900}, {520, 0, 1040, 900}, {48, 0, 568, 900}, {72, 0, 592, 900}};
  for (const Rect& e : expected) {
    const Rect placed = PlaceDocumentWindow(520, 900, free, open, 24);
    EXPECT_EQ(placed, e);
    open.push_back(placed);
  }
  // A landscape window below a short one, in reading order.
  EXPECT_EQ(PlaceDocumentWindow(400, 300, free, {{0, 0, 400, 300}, {400, 0, 1200, 900}}, 24),
            (Rect{0, 300, 400, 600}));
}

TEST(PlaceDocumentWindowTest, TheCascadeStartsAgainAndALargerWindowIsCut) {
  const Rect free{100, 50, 600, 450};
  std::vector<Rect> open(10, Rect{100, 50, 600, 450});
  for (std::size_t n = 1; n <= open.size(); ++n) {
    SCOPED_TRACE(n);
    const std::vector<Rect> before(open.begin(), open.begin() + std::ptrdiff_t(n));
    const Rect placed = PlaceDocumentWindow(400, 300, free, before, 30);
    EXPECT_GE(placed.left, free.left);
    EXPECT_GE(placed.top, free.top);
    EXPECT_LE(placed.right, free.right);
    EXPECT_LE(placed.bottom, free.bottom);
  }
  // Room for four steps of 30 (0, 30, 60, 90): the fifth window is back at the corner.
  EXPECT_EQ(PlaceDocumentWindow(400, 300, free, std::vector<Rect>(4, free), 30).left, 100);
  EXPECT_EQ(PlaceDocumentWindow(900, 700, free, {}, 30), free);
}

}  // namespace
}  // namespace lumo
