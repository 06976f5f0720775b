#pragma once
// Checking the document of an editor window as Save would store it: its photo frames made even,
// and the mask composed from the "Template" layer.

#include <vector>

#include "check/finding.h"
#include "document/template_document.h"

namespace lumo {

// A frame's page rectangle as the saved file gives it back: left and top raised, right and bottom
// lowered to even values.
Rect SavedFrameRect(const Rect& page_rect);

// Frames are numbered in stacking order, bottom up, among the photo frames only. Without a
// "Template" layer that has a mask only the frame checks run (Save refuses such a document anyway).
std::vector<Finding> CheckDocument(const TemplateDocument& document);

// The entry of the frame a finding names, or null when the document has no such frame.
LayerEntry* FrameEntry(TemplateDocument& document, int index);

}  // namespace lumo
