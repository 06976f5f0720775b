#pragma once
// The selection outline with its eight grips, drawn by inverting the pixels under it so that
// drawing the same frame twice restores them. The outline is dashed, the grips solid; where a
// grip crosses the outline the two inversions cancel, as with the platform's inverting pen.

#include "imaging/view_render.h"
#include "platform/raster_record.h"

class QPainter;

namespace lumo {

// `rect` in view coordinates, shifted by `origin` into the painter's coordinates. Sets the
// painter's composition mode to exclusive-or and leaves it so.
void DrawSelectionFrame(QPainter& painter, ViewPoint origin, const Rect& rect);

// What one frame covers, as a bounding box in the painter's coordinates (grips included).
Rect SelectionFrameBounds(ViewPoint origin, const Rect& rect);

}  // namespace lumo
