// The "File Browser" window goes beside its owner, so that photos dragged out of it land on the
// owner's regions rather than on the browser itself.

#include "photobrowser/browser_layout.h"

#include <gtest/gtest.h>

namespace lumo::photobrowser {
namespace {

TEST(PlaceBrowserWindowTest, BesideTheOwnerOnTheSideWithRoomAndInsideTheWorkArea) {
  const QRect work(0, 0, 1600, 1000);
  const QSize size(460, 280);
  const struct {
    const char* name;
    QRect owner;
    QPoint top_left;
  } cases[] = {
      {"room on the right", QRect(20, 40, 520, 900), QPoint(20 + 520 + kBesideGap, 40)},
      {"only on the left", QRect(1000, 40, 520, 900), QPoint(1000 - kBesideGap - 460, 40)},
      // Neither side has room: the wider one, kept inside the work area.
      {"the wider side", QRect(300, 40, 1000, 900), QPoint(1600 - 460, 40)},
      {"low owner: kept inside", QRect(20, 900, 520, 300), QPoint(20 + 520 + kBesideGap, 720)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect placed = PlaceBrowserWindow(size, &c.owner, work);
    EXPECT_EQ(placed.topLeft(), c.top_left);
    EXPECT_EQ(placed.size(), size);
    EXPECT_TRUE(work.contains(placed));
  }
  EXPECT_EQ(PlaceBrowserWindow(size, nullptr, work).center(), work.center());
}

}  // namespace
}  // namespace lumo::photobrowser
