// The legacy v4a layout as `lumo info` reads it, then the header and frame readers on their own.
#include <cstddef>
#include <cstdint>

#include "editor/open_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  (void)lumo::OpenTemplateBytes(bytes, "fuzz.v4a");

  lumo::TemplateFile file(nullptr);
  if (!file.OpenMemory(bytes, "fuzz.v4a")) return 0;
  (void)file.IsTemplateFile();
  (void)file.ReadHeader();
  (void)file.ReadFrames(1632);
  return 0;
}
