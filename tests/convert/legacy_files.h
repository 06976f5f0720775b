#pragma once
// Legacy v4a files for the converter's tests and benchmark: pictures and frames in, file bytes
// out. Header-only and free of the test framework on purpose.

#include <cstdint>
#include <vector>

#include "tests/fileformat/template_builder.h"

namespace lumo::test {

struct LegacyFile {
  std::vector<uint8_t> template_stream;  // JPEG streams; an empty one is left out
  std::vector<uint8_t> mask_stream;
  std::vector<uint8_t> watermark_stream;
  // One group: a single-group chunk. Several: a multi-group chunk. None: no frame chunk.
  std::vector<std::vector<LegacyFrame>> groups;

  std::vector<uint8_t> Build() const {
    LegacyBuilder b;
    if (!template_stream.empty()) b.Chunk(0xAAE3, template_stream);
    if (!mask_stream.empty()) b.Chunk(0xAAE4, mask_stream);
    if (!watermark_stream.empty()) b.Chunk(0xAAE5, watermark_stream);
    if (groups.size() == 1) b.SingleGroup(groups[0]);
    if (groups.size() > 1) b.MultiGroup(groups);
    return b.out.data;
  }
};

// A legacy frame with its rectangle's right and bottom rather than its size.
inline LegacyFrame LegacyRect(int left, int top, int right, int bottom) {
  LegacyFrame f;
  f.left = uint16_t(left);
  f.top = uint16_t(top);
  f.width = uint16_t(right - left);
  f.height = uint16_t(bottom - top);
  return f;
}

}  // namespace lumo::test
