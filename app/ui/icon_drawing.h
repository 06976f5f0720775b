#pragma once
// The program's pictures drawn from the SVG files embedded in this library: what the program
// shows when a picture was not drawn ahead at build time (lumo_icon_bake), and what the build
// draws them with.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <array>

namespace lumo::ui {

// The icons live in a resource of this static library; this registers them once.
void EnsureIconResources();

// One face of ":/icons/<base>_<face>.svg" (0 normal, 1 hover, 2 pressed, 3 disabled), `size`
// pixels square, drawn for the sharpest screen.
QPixmap DrawButtonFace(const QString& base, int size, int face);

// The program icon as the SVG icon engine draws it.
QIcon SvgProgramIcon();

// The sizes an X11 window icon is sent in when the icon has no sizes of its own, as an SVG icon
// has not; drawn ahead, so the first window shown does not wait for them.
inline constexpr std::array<int, 4> kProgramIconSizes = {16, 32, 64, 128};

}  // namespace lumo::ui
