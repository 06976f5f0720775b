#pragma once
// The filter list and title of the dialog that opens a template or page-layout file.

#include <vector>

#include "editor/editor_host.h"

namespace lumo {

// Looked up in section "File".
inline constexpr const char* kOpenNaloFileTitle = "Open Nalo File";

// Description and pattern pairs in the order the dialog lists them.
std::vector<FileFilter> OpenTemplateFilters();

}  // namespace lumo
