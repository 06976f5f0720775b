#pragma once
// The pictures lumo_icon_bake drew at build time, as the pixels of a QImage of one screen pixel
// per point: each button face of the tool windows at its size, and the program icon at the sizes
// an X11 window icon is sent in. Drawing them from SVG was the largest part of the start.

#include <span>
#include <string_view>

namespace lumo::ui {

struct BakedPicture {
  const char* name;  // a button face's base name, or "lumo" for the program icon
  int face;          // 0 normal, 1 hover, 2 pressed, 3 disabled; 0 for the program icon
  int size;          // the square size asked for
  int width;         // the size drawn, which an icon may keep narrower to keep its shape
  int height;
  int format;                   // a QImage::Format of 32 bits a pixel
  const unsigned char* pixels;  // rows of width * 4 bytes, 4-byte aligned
};

// Every picture drawn ahead (the file lumo_icon_bake writes).
std::span<const BakedPicture> BakedPictures();

// Nothing when the picture was not drawn ahead.
const BakedPicture* FindBakedPicture(std::string_view name, int face, int size);

}  // namespace lumo::ui
