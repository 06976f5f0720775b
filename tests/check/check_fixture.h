#pragma once
// Templates for the checker's tests: a white mask with black holes, a file around it, and one
// line per finding to compare.

#include <string>
#include <vector>

#include "check/finding.h"
#include "tests/fileformat/template_builder.h"

namespace lumo::test {

inline PlainPicture HoleMask(int width, int height, const std::vector<Rect>& holes) {
  PlainPicture mask = FlatPicture(width, height, 8, 255);
  for (const Rect& h : holes)
    for (int y = h.top; y < h.bottom; ++y)
      for (int x = h.left; x < h.right; ++x) mask.Row(y)[x] = 0;
  return mask;
}

// A file with this mask (encoded at full quality, so that its edges stay where they are), a flat
// template picture of the mask's size unless another is given, and these frames.
inline TemplateBuilder PageTemplate(const PlainPicture& mask, std::vector<StoredFrame> frames,
                                    int template_width = 0, int template_height = 0) {
  const RasterImage& m = mask.image();
  TemplateBuilder b;
  b.thumbnail = JpegOf(FlatPicture(160, 120, 24, 90).image());
  b.template_stream = JpegOf(FlatPicture(template_width > 0 ? template_width : m.width,
                                         template_height > 0 ? template_height : m.height, 8, 200)
                                 .image());
  b.mask_stream = JpegOf(m, 100);
  b.frames = std::move(frames);
  b.stored_width = template_width > 0 ? template_width : m.width;
  return b;
}

// "error frame-off-page frame 2 region 1,2,3,4": level, code, frame index and region as present.
inline std::string Described(const Finding& f) {
  std::string out =
      std::string(FindingLevelName(f.level)) + " " + std::string(FindingCodeName(f.code));
  if (f.frame) out += " frame " + std::to_string(f.frame->index);
  if (f.region)
    out += " region " + std::to_string(f.region->left) + "," + std::to_string(f.region->top) + "," +
           std::to_string(f.region->right) + "," + std::to_string(f.region->bottom);
  return out;
}

}  // namespace lumo::test
