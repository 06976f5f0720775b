// The pictures drawn at build time: every face a tool window shows is there, and each one, as the
// program shows it, has the pixels the SVG drawing gives; the program icon answers as the SVG
// icon engine does, at the sizes drawn ahead and at the others.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <utility>

#include "app/ui/baked_icons.h"
#include "app/ui/icons.h"
#include "app/ui/tool_window_layout.h"
#include "tests/support/qt_application.h"

namespace lumo::test {
namespace {

QImage Pixels(const QPixmap& picture) {
  return picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(BakedIconsTest, EveryButtonFaceIsDrawnAheadWithTheSvgPixels) {
  for (auto kind : {ui::ToolWindowKind::kImageTools, ui::ToolWindowKind::kAddTools}) {
    const ui::ToolWindowTable& table = ui::ToolWindowTableFor(kind);
    for (const ui::ToolButtonRow& button : table.buttons) {
      for (int face = 0; face < 4; ++face) {
        SCOPED_TRACE(std::string(button.icon) + " face " + std::to_string(face));
        ASSERT_NE(ui::FindBakedPicture(button.icon, face, table.icon_size), nullptr);
        const QString base = QString::fromUtf8(button.icon);
        const QPixmap shown = ui::ButtonFace(base, table.icon_size, face);
        EXPECT_EQ(shown.size(), QSize(table.icon_size, table.icon_size));
        EXPECT_EQ(Pixels(shown), Pixels(ui::DrawButtonFace(base, table.icon_size, face)));
      }
    }
  }
  // A size nobody drew ahead is drawn now.
  EXPECT_EQ(ui::FindBakedPicture("save", 0, 33), nullptr);
  EXPECT_EQ(Pixels(ui::ButtonFace("save", 33, 0)), Pixels(ui::DrawButtonFace("save", 33, 0)));
}

TEST(BakedIconsTest, TheProgramIconAnswersAsTheSvgIconDoes) {
  const QIcon shown = ui::ProgramIcon();
  const QIcon svg = ui::SvgProgramIcon();
  EXPECT_FALSE(shown.isNull());
  // No sizes of its own, so a window icon goes out in the default sizes, drawn ahead.
  EXPECT_EQ(shown.availableSizes(), svg.availableSizes());
  for (int size : ui::kProgramIconSizes) EXPECT_NE(ui::FindBakedPicture("lumo", 0, size), nullptr);
  const struct {
    int size;
    QIcon::Mode mode;
    QIcon::State state;
  } kCases[] = {{16, QIcon::Normal, QIcon::Off}, {32, QIcon::Normal, QIcon::Off},
                {64, QIcon::Normal, QIcon::Off}, {128, QIcon::Normal, QIcon::Off},
                {48, QIcon::Normal, QIcon::Off}, {16, QIcon::Disabled, QIcon::Off},
                {32, QIcon::Normal, QIcon::On},  {0, QIcon::Normal, QIcon::Off}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    const QSize size(c.size, c.size);
    EXPECT_EQ(shown.actualSize(size, c.mode, c.state), svg.actualSize(size, c.mode, c.state));
    EXPECT_EQ(Pixels(shown.pixmap(size, c.mode, c.state)),
              Pixels(svg.pixmap(size, c.mode, c.state)));
  }
  // Painted into a rectangle, as a title bar paints it.
  QImage painted_shown(20, 20, QImage::Format_ARGB32_Premultiplied);
  QImage painted_svg = painted_shown;
  for (auto [icon, image] : {std::pair{&shown, &painted_shown}, std::pair{&svg, &painted_svg}}) {
    image->fill(Qt::white);
    QPainter painter(image);
    icon->paint(&painter, QRect(2, 2, 16, 16));
  }
  EXPECT_EQ(painted_shown, painted_svg);
}

}  // namespace
}  // namespace lumo::test
