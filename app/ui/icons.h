#pragma once
// The program's pictures: the tool-window buttons' four faces and the program icon. On a screen
// of one pixel per point they come as drawn at build time; elsewhere they are drawn from the SVG
// files embedded in this library.

#include <QIcon>
#include <QPixmap>
#include <QString>

#include "app/ui/icon_drawing.h"

namespace lumo::ui {

// One face of ":/icons/<base>_<face>.svg" (0 normal, 1 hover, 2 pressed, 3 disabled), `size`
// pixels square, drawn for the sharpest screen.
QPixmap ButtonFace(const QString& base, int size, int face);

QIcon ProgramIcon();

}  // namespace lumo::ui
