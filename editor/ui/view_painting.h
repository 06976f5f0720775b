#pragma once
// Painting a document's view picture into a window: the exposed part of the picture read in
// place, the area around it in the given colour. Shared by the editor and the Template Maker.

#include <QColor>
#include <QPainter>
#include <QRect>

#include "document/geometry.h"

namespace lumo {

class TemplateDocument;

// Returns where the picture lies in the window (empty without a view picture).
QRect PaintViewPicture(QPainter& painter, const QRect& exposed, const Rect& origin,
                       TemplateDocument* document, const QColor& background);

}  // namespace lumo
