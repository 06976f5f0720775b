// The checks themselves on small pages built from the bytes. fuzz_check spends each input on a
// full printer page, as `lumo check` does; this one reaches thousands of pages a second. Bytes:
// page width and height (1-64 each), the frame count, five bytes a frame (group, then left, top,
// right and bottom as signed bytes, so frames may leave the page), then the mask's rows, white
// where the bytes run out.
#include <cstddef>
#include <cstdint>

#include "check/template_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  const int32_t width = 1 + next() % 64, height = 1 + next() % 64;
  const int frames = next() % 16;
  lumo::CheckInput in;
  in.page_width = uint32_t(width);
  in.page_height = uint32_t(height);
  for (int i = 0; i < frames; ++i) {
    const uint32_t group = next() % 6;  // 0 and 5 belong to no group
    const auto side = [&] { return int32_t(int8_t(next())); };
    const int32_t left = side(), top = side(), right = side(), bottom = side();
    in.frames.push_back({i, group, lumo::Rect{left, top, right, bottom}});
  }
  lumo::PlainPicture mask = lumo::PlainPicture::Create(width, height, 8);
  if (!mask) return 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) mask.Row(y)[x] = at < size ? data[at++] : 255;
  // A document without a mask is checked too.
  if (size % 2 == 0) in.mask = mask.get();
  in.file_size = uint64_t(size) << 12;
  (void)lumo::CheckTemplate(in);
  return 0;
}
