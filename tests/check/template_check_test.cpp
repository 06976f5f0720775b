// The checks on a page given directly: the limits at their exact values.
#include "check/template_check.h"

#include <gtest/gtest.h>

#include "tests/check/check_fixture.h"

namespace lumo {
namespace {

using test::Described;
using test::HoleMask;

std::vector<std::string> Found(const CheckInput& in) {
  std::vector<std::string> found;
  for (const Finding& f : CheckTemplate(in)) found.push_back(Described(f));
  return found;
}

// On a 100 x 100 page a hole counts when it is larger than 10 pixels.
TEST(TemplateCheckTest, AHoleOfExactlyAThousandthOfThePageIsNotReported) {
  const struct {
    int width;  // of a hole one row high
    std::vector<std::string> expected;
  } cases[] = {
      {10, {}},
      {11, {"error hole-without-frame region 20,30,31,31"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const PlainPicture mask = HoleMask(100, 100, {Rect{20, 30, 20 + c.width, 31}});
    CheckInput in;
    in.page_width = 100;
    in.page_height = 100;
    in.mask = mask.get();
    EXPECT_EQ(Found(in), c.expected);
  }
}

// A frame is opaque when 95 % of it or more lies over the mask's opaque part; a frame on the
// page's left edge has its first column on the page too.
TEST(TemplateCheckTest, AFrameOnTheLeftEdgeCountsItsFirstColumn) {
  const struct {
    const char* what;
    Rect frame;
    std::vector<Rect> holes;  // 20 of the frame's 400 pixels: 95 % opaque
    std::vector<std::string> expected;
  } cases[] = {
      {"on the left edge", {0, 0, 20, 20}, {{0, 0, 1, 20}}, {"warning frame-without-hole frame 0"}},
      {"on the top edge", {0, 0, 20, 20}, {{0, 0, 20, 1}}, {"warning frame-without-hole frame 0"}},
      {"inside", {10, 10, 30, 30}, {{10, 10, 11, 30}}, {"warning frame-without-hole frame 0"}},
      {"one more pixel of hole", {10, 10, 30, 30}, {{10, 10, 11, 30}, {11, 10, 12, 11}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PlainPicture mask = HoleMask(40, 40, c.holes);
    CheckInput in;
    in.page_width = 40;
    in.page_height = 40;
    in.mask = mask.get();
    in.frames = {{0, 1, c.frame}};
    std::vector<std::string> found;
    for (const std::string& f : Found(in))
      if (f.find("frame-without-hole") != std::string::npos) found.push_back(f);
    EXPECT_EQ(found, c.expected);
  }
}

TEST(TemplateCheckTest, EveryPlaceOfANumberGetsItsText) {
  EXPECT_EQ(CheckText("Frame %1 of %2, frame %1 again", {"3", "B"}), "Frame 3 of B, frame 3 again");
  // A text that holds the mark itself is put in once, not again.
  EXPECT_EQ(CheckText("%1 and %1", {"%1"}), "%1 and %1");
  EXPECT_EQ(CheckText("%10 then %1", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "ten"}),
            "ten then a");
}

}  // namespace
}  // namespace lumo
