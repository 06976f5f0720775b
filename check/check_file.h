#pragma once
// Checking a template file: opened as the Open command opens it, then every check, with what the
// reading passed over and the file's size besides.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"
#include "editor/open_template.h"

namespace lumo {

struct FileCheck {
  bool opened = false;
  // When it could not be opened: the program's message (English) and what exactly was wrong.
  std::string message;
  std::string detail;
  std::vector<Finding> findings;
};

FileCheck CheckTemplateFile(const std::string& path);
// The same on bytes in memory, the name giving the kind.
FileCheck CheckTemplateBytes(std::span<const uint8_t> bytes, std::string_view name);
// The checks after the opening: `bytes` is the whole file the template was read from.
std::vector<Finding> CheckOpenedTemplate(const OpenedTemplate& opened,
                                         std::span<const uint8_t> bytes);

}  // namespace lumo
