// lumo_icon_bake OUT.cpp: draws the tool windows' button faces and the program icon's window-icon
// sizes with the code the program would draw them with, and writes their pixels as the C++
// source of BakedPictures() (app/ui/baked_icons.h).

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ui/icon_drawing.h"
#include "app/ui/tool_window_layout.h"

namespace {

struct Drawn {
  std::string name;
  int face;
  int size;
  QImage image;
};

bool Write(const char* path, const std::vector<Drawn>& pictures) {
  FILE* out = std::fopen(path, "w");
  if (out == nullptr) return false;
  std::fputs(
      "// Written by lumo_icon_bake; do not edit.\n#include \"app/ui/baked_icons.h\"\n\n"
      "namespace lumo::ui {\nnamespace {\n\n",
      out);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const QImage& image = pictures[i].image;
    std::fprintf(out, "alignas(4) constexpr unsigned char kPixels%zu[] =", i);
    for (int y = 0; y < image.height(); ++y) {
      std::fputs("\n    \"", out);
      const uchar* row = image.constScanLine(y);
      for (int x = 0; x < image.width() * 4; ++x) std::fprintf(out, "\\x%02x", row[x]);
      std::fputc('"', out);
    }
    std::fputs(";\n", out);
  }
  std::fputs("\nconstexpr BakedPicture kPictures[] = {\n", out);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const QImage& image = pictures[i].image;
    std::fprintf(out, "    {\"%s\", %d, %d, %d, %d, %d, kPixels%zu},\n", pictures[i].name.c_str(),
                 pictures[i].face, pictures[i].size, image.width(), image.height(),
                 int(image.format()), i);
  }
  std::fputs(
      "};\n\n}  // namespace\n\nstd::span<const BakedPicture> BakedPictures() {\n"
      "  return kPictures;\n}\n\n}  // namespace lumo::ui\n",
      out);
  return std::fclose(out) == 0;
}

// The pixels exactly as drawn, in a format of 4 bytes a pixel.
bool Keep(std::vector<Drawn>& pictures, std::string name, int face, int size,
          const QPixmap& drawn) {
  QImage image = drawn.toImage();
  if (image.isNull()) return false;
  if (image.depth() != 32) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  pictures.push_back({std::move(name), face, size, image});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: lumo_icon_bake OUT.cpp\n", stderr);
    return 2;
  }
  // Drawn in memory; no display is needed or wanted.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (app.devicePixelRatio() != 1.0) {
    std::fputs("lumo_icon_bake: the offscreen screen must have one pixel per point\n", stderr);
    return 1;
  }
  std::vector<Drawn> pictures;
  for (auto kind : {lumo::ui::ToolWindowKind::kImageTools, lumo::ui::ToolWindowKind::kAddTools}) {
    const lumo::ui::ToolWindowTable& table = lumo::ui::ToolWindowTableFor(kind);
    for (const lumo::ui::ToolButtonRow& button : table.buttons)
      for (int face = 0; face < 4; ++face)
        if (!Keep(
                pictures, button.icon, face, table.icon_size,
                lumo::ui::DrawButtonFace(QString::fromUtf8(button.icon), table.icon_size, face))) {
          std::fprintf(stderr, "lumo_icon_bake: cannot draw %s face %d\n", button.icon, face);
          return 1;
        }
  }
  const QIcon icon = lumo::ui::SvgProgramIcon();
  // The window icon is sent in the default sizes only while the icon names none of its own.
  if (!icon.availableSizes().isEmpty()) {
    std::fputs("lumo_icon_bake: the program icon has sizes of its own\n", stderr);
    return 1;
  }
  for (int size : lumo::ui::kProgramIconSizes)
    if (!Keep(pictures, "lumo", 0, size, icon.pixmap(QSize(size, size)))) {
      std::fprintf(stderr, "lumo_icon_bake: cannot draw the program icon at %d\n", size);
      return 1;
    }
  if (!Write(argv[1], pictures)) {
    std::fprintf(stderr, "lumo_icon_bake: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
