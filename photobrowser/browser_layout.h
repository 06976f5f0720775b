#pragma once
// Where the "File Browser" window goes and how large it is: its dialog-unit size in pixels of its
// font, and the placement over the owner or the work area.

#include <QFontMetrics>
#include <QRect>
#include <QSize>

namespace lumo::photobrowser {

inline constexpr int kWidthUnits = 266;
inline constexpr int kHeightUnits = 157;
inline constexpr int kSplitterStart = 200;

// Dialog units: a quarter of the font's average character width across, an eighth of its height
// down.
QSize DialogUnitsToPixels(const QFontMetrics& font, int width_units, int height_units);

// Centred over the owner's frame when there is a visible, unminimised owner, else over the work
// area; then moved back inside the work area where it would stick out.
QRect PlaceBrowserWindow(QSize size, const QRect* owner_frame, const QRect& work_area);

}  // namespace lumo::photobrowser
