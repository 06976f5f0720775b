// The current layout as `lumo info` reads it, then each read operation on its own, so that a file
// refused early still exercises the later readers.
#include <cstddef>
#include <cstdint>

#include "editor/open_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  // The plain kind, a sticker kind (the margin) and the landscape kind, by the input's size.
  static const char* const kNames[] = {"fuzz.w4a", "fuzz.w4d", "fuzz.v5a"};
  const char* name = kNames[size % 3];
  (void)lumo::OpenTemplateBytes(bytes, name);

  lumo::TemplateFile file(nullptr);
  if (!file.OpenMemory(bytes, name)) return 0;
  (void)file.SetKind(0, size % 3 == 1 ? 3 : 0);
  (void)file.IsTemplateFile();
  (void)file.ReadHeader();
  for (int32_t width : {1, 1632}) (void)file.ReadFrames(width);
  (void)file.ReadTagTable();
  (void)file.ReadThumbnail();
  return 0;
}
