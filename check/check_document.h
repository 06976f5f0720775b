#pragma once
// Checking the document of an editor window: its photo frames, and the mask as Save would store
// it, composed from the "Template" layer.

#include <vector>

#include "check/finding.h"
#include "document/template_document.h"

namespace lumo {

// Frames are numbered in stacking order, bottom up, among the photo frames only. Without a
// "Template" layer that has a mask only the frame checks run (Save refuses such a document anyway).
std::vector<Finding> CheckDocument(const TemplateDocument& document);

// The entry of the frame a finding names, or null when the document has no such frame.
LayerEntry* FrameEntry(TemplateDocument& document, int index);

}  // namespace lumo
