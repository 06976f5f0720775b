#pragma once
// The program's pictures: the tool-window buttons' four faces and the program icon, drawn from
// the SVG files embedded in this library.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <array>

namespace lumo::ui {

// The icons live in a resource of this static library; this registers them once.
void EnsureIconResources();

// Normal, hover, pressed and disabled faces of ":/icons/<base>_<face>.svg", `size` pixels square,
// drawn for the sharpest screen.
std::array<QPixmap, 4> ButtonFaces(const QString& base, int size);

QIcon ProgramIcon();

}  // namespace lumo::ui
