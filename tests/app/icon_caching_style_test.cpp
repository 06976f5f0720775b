// The program's style gives every standard icon it keeps or defers with the pixels the style
// under it gives, whatever option and direction the icon is asked with.

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QStyleFactory>
#include <QStyleOption>
#include <memory>

#include "app/ui/icon_caching_style.h"
#include "tests/support/qt_application.h"

namespace lumo::test {
namespace {

QImage Pixels(const QIcon& icon, int size, QIcon::Mode mode) {
  return icon.pixmap(QSize(size, size), mode)
      .toImage()
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(IconCachingStyleTest, KeptAndDeferredIconsHaveTheStylesPixels) {
  ui::IconCachingStyle style;
  if (style.baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
    GTEST_SKIP() << "only Fusion's icons are kept";
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  QStyleOption dark;
  dark.palette = QPalette(Qt::darkBlue);
  QStyleOption right_to_left;
  right_to_left.direction = Qt::RightToLeft;
  for (QStyle::StandardPixmap icon :
       {QStyle::SP_TitleBarNormalButton, QStyle::SP_TitleBarCloseButton,
        QStyle::SP_DockWidgetCloseButton, QStyle::SP_ToolBarHorizontalExtensionButton,
        QStyle::SP_ToolBarVerticalExtensionButton}) {
    for (const QStyleOption* option :
         {static_cast<const QStyleOption*>(nullptr), static_cast<const QStyleOption*>(&dark),
          static_cast<const QStyleOption*>(&right_to_left)}) {
      // Asked twice, so the second answer may come from what was kept.
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message()
                     << "icon " << int(icon) << " option " << option << " round " << round);
        const QIcon shown = style.standardIcon(icon, option, nullptr);
        const QIcon drawn = fusion->standardIcon(icon, option, nullptr);
        EXPECT_EQ(shown.isNull(), drawn.isNull());
        for (int size : {10, 16, 32})
          for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            EXPECT_EQ(shown.actualSize(QSize(size, size), mode),
                      drawn.actualSize(QSize(size, size), mode));
            EXPECT_EQ(Pixels(shown, size, mode), Pixels(drawn, size, mode));
          }
      }
    }
  }
}

}  // namespace
}  // namespace lumo::test
