#pragma once
// A page the program could hand to the bridge, owning every block it points at.

#include <cstring>
#include <string>
#include <vector>

#include "pagelayout/page_records.h"

namespace lumo::test {

struct GroupSpec {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<FramePosition> positions;
};

class TestPage {
 public:
  // A page of `width` x `height` with a 24-bit template and an 8-bit mask of patterned pixels in
  // blocks large enough for the mask to become 24-bit.
  TestPage(int32_t height, int32_t width, std::vector<GroupSpec> layouts, const char* name = "Page")
      : specs_(std::move(layouts)) {
    record.size = sizeof(PageModeData);
    record.constant_3 = kPageConstant3;
    record.constant_1 = kPageConstant1;
    record.constant_100 = kPageConstant100;
    record.constant_301a = record.constant_301b = kPageConstant301;
    record.constant_1b = kPageConstant1;
    record.orientation = height >= width ? 1 : 2;
    record.page_height = height;
    record.page_width = width;
    std::strncpy(record.name, name, sizeof record.name - 1);
    record.content = &content;
    content.size = sizeof(PageContent);
    const int32_t stride = (width * 3 + 3) & ~3;
    template_pixels.assign(std::size_t(stride) * height, 0);
    mask_pixels.assign(template_pixels.size(), 0);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c)
          template_pixels[std::size_t(y) * stride + 3 * x + c] = uint8_t(x * 7 + y * 3 + c * 50);
        mask_pixels[std::size_t(y) * ((width + 3) & ~3) + x] = uint8_t((x ^ y) * 5);
      }
    templ = {0, width, height, stride, 1, 24, template_pixels.data()};
    mask = {0, width, height, (width + 3) & ~3, 1, 8, mask_pixels.data()};
    content.template_present = content.mask_present = 1;
    content.template_picture = &templ;
    content.mask = &mask;
    groups.resize(specs_.size());
    uint32_t frames = 0;
    for (std::size_t g = 0; g < specs_.size(); ++g) {
      groups[g].size = sizeof(FrameGroup);
      groups[g].frame_count = uint32_t(specs_[g].positions.size());
      groups[g].positions = specs_[g].positions.empty() ? nullptr : specs_[g].positions.data();
      groups[g].frame_width = specs_[g].width;
      groups[g].frame_height = specs_[g].height;
      groups[g].next = g + 1 < specs_.size() ? &groups[g + 1] : nullptr;
      frames += groups[g].frame_count;
    }
    content.group_count = uint32_t(specs_.size());
    content.frame_count = frames;
    content.first_group = groups.empty() ? nullptr : groups.data();
  }
  TestPage(const TestPage&) = delete;
  TestPage& operator=(const TestPage&) = delete;

  PageModeData record{};
  PageContent content{};
  PictureRecord templ{};
  PictureRecord mask{};
  std::vector<uint8_t> template_pixels;
  std::vector<uint8_t> mask_pixels;
  std::vector<FrameGroup> groups;

 private:
  std::vector<GroupSpec> specs_;
};

// The pixel at (x, y) of a picture record, `channel` of a 24-bit one.
inline uint8_t PixelAt(const PictureRecord& p, int32_t x, int32_t y, int channel = 0) {
  return p.pixels[std::size_t(y) * p.stride + std::size_t(x) * (p.bits / 8) + channel];
}

}  // namespace lumo::test
