#pragma once
// Where the "File Browser" window goes and how large it is: its dialog-unit size in pixels of its
// font, and its place beside the owner or over the work area.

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

// Beside the owner's frame when there is a visible, unminimised owner, so that what is dragged out
// of the browser can be dropped on the owner: to its right, else to its left, else on the side
// with more room, level with its top; centred over the work area without an owner. Then moved back
// inside the work area where it would stick out.
QRect PlaceBrowserWindow(QSize size, const QRect* owner_frame, const QRect& work_area);

// The gap between the owner's frame and the browser beside it.
inline constexpr int kBesideGap = 8;

}  // namespace lumo::photobrowser
