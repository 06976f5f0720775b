/*
 * Writes the frame blocks of the file through a BlockWriter, whose Header must first have reserved
 * a table entry for each tag used here. Each writer calls Enter before its bytes, so the table
 * records the position where the block starts. FitGroups has to fill the layout's fits before the
 * group previews are written. Group numbers in FrameLayout::groups count from 1, while fits and
 * tags are indexed from 0.
 */
#include "fileformat/block_writer.h"

#include <algorithm>

#include "document/geometry.h"
#include "fileformat/stored_layout.h"
#include "imaging/compositing.h"

namespace lumo::filewrite {

// The tags of the table in file order.
std::vector<uint16_t> TableTags(uint16_t flags, int frames, int groups) {
  std::vector<uint16_t> tags = {tags::kThumbnail, tags::kTemplate, tags::kMask};
  if (flags & kFlagWatermark) tags.push_back(tags::kWatermark);
  if (flags & kFlagGold) tags.push_back(tags::kGold);
  if (frames > 0) {
    tags.push_back(tags::kFrameList);
    tags.push_back(tags::kFramePreview);
  }
  // Two loops, because WriteFrameSection writes the previews of all groups before the first member
  // block. Two groups give preview 0, preview 1, member 0, member 1.
  for (int i = 0; i < groups; ++i) tags.push_back(uint16_t(tags::kGroupPreview + i));
  for (int i = 0; i < groups; ++i) tags.push_back(uint16_t(tags::kGroupMember + i));
  return tags;
}

namespace {

// Appends 8 bytes, little-endian; the cast keeps only the low 16 bits of each coordinate.
void PutRect(std::vector<uint8_t>& bytes, const Rect& r) {
  for (int32_t v : {r.left, r.top, r.right, r.bottom}) {
    bytes.resize(bytes.size() + 2);
    WriteLE16(&bytes[bytes.size() - 2], uint16_t(v));
  }
}

}  // namespace

Status WriteFrameList(BlockWriter& out, const FrameLayout& layout) {
  std::vector<uint8_t> bytes(layout.stored.size() * 9);
  uint8_t* p = bytes.data();
  for (const Rect& r : layout.stored) {
    // Nine bytes a frame: position in 4, the reserved byte, then width and height in 2 each. The
    // position depends on stored_width, so that must be set along with the rectangles.
    WriteLE32(p, FramePosition(r, layout.stored_width));
    p[4] = 0;  // reserved
    WriteLE16(p + 5, uint16_t(Width64(r)));
    WriteLE16(p + 7, uint16_t(Height64(r)));
    p += 9;
  }
  if (Status s = out.Enter(tags::kFrameList); !s) return s;
  return out.Write(bytes);
}

Status WriteFramePreviews(BlockWriter& out, const FrameLayout& layout) {
  std::vector<uint8_t> bytes;
  for (const Rect& r : layout.previews) PutRect(bytes, r);
  if (Status s = out.Enter(tags::kFramePreview); !s) return s;
  return out.Write(bytes);
}

Status WriteGroupPreviews(BlockWriter& out, const FrameLayout& layout,
                          std::optional<uint64_t>* crop_offsets) {
  for (int i = 0; i < layout.group_count; ++i) {
    if (Status s = out.Enter(uint16_t(tags::kGroupPreview + i)); !s) return s;
    const std::optional<GroupFit>& fit = layout.fits[size_t(i)];
    if (!fit) continue;
    std::vector<uint8_t> bytes(4);
    WriteLE16(&bytes[0], uint16_t(fit->width));
    WriteLE16(&bytes[2], uint16_t(fit->height));
    PutRect(bytes, fit->rect);
    PutRect(bytes, fit->rect);
    bytes.resize(bytes.size() + 8);  // crop offsets, 0
    // Taken before Write moves the position. The size fields and two rectangles fill 4 + 8 + 8 =
    // 20 bytes, so a block at 1000 has its template crop offset at 1020 and its mask crop offset
    // at 1024.
    if (layout.stored.size() == 1) *crop_offsets = out.position() + 20;
    if (Status s = out.Write(bytes); !s) return s;
  }
  return Status::Ok();
}

Status WriteGroupMembers(BlockWriter& out, const FrameLayout& layout) {
  for (int i = 0; i < layout.group_count; ++i) {
    // Group index, member count, then the frame indices, one byte each. With groups {1, 2, 1} the
    // first block is 0, 2, 0, 2 and the second 1, 1, 1.
    std::vector<uint8_t> bytes = {uint8_t(i), 0};
    for (size_t k = 0; k < layout.groups.size(); ++k) {
      if (layout.groups[k] != i + 1) continue;
      bytes.push_back(uint8_t(k));
      ++bytes[1];
    }
    if (Status s = out.Enter(uint16_t(tags::kGroupMember + i)); !s) return s;
    if (Status s = out.Write(bytes); !s) return s;
  }
  return Status::Ok();
}

Status WriteFrameSection(BlockWriter& out, const FrameLayout& layout, const CropMaker& crop) {
  if (layout.stored.empty()) return Status::Ok();
  if (Status s = WriteFrameList(out, layout); !s) return s;
  if (Status s = WriteFramePreviews(out, layout); !s) return s;
  std::optional<uint64_t> crop_offsets;
  if (Status s = WriteGroupPreviews(out, layout, &crop_offsets); !s) return s;
  // Stays empty with several frames, or when the single frame is in no group, and then `crop` is
  // not called. The crops follow the preview blocks because their offsets are patched into bytes
  // already written.
  if (crop_offsets) {
    for (bool mask : {false, true}) {
      auto picture = crop(mask);
      if (!picture) return picture.status();
      if (Status s = out.Crop(*crop_offsets + (mask ? 4 : 0), picture->image()); !s) return s;
    }
  }
  return WriteGroupMembers(out, layout);
}

// The first frame of a group alone decides its preview size. `rects` must run parallel to
// layout.groups; a group without frames keeps its fit as it was.
void FitGroups(FrameLayout& layout, const std::vector<Rect>& rects, const GroupBox& box,
               const std::function<bool(const Rect&)>& turned) {
  for (int i = 0; i < layout.group_count; ++i) {
    auto first = std::find(layout.groups.begin(), layout.groups.end(), i + 1);
    if (first == layout.groups.end()) continue;
    const size_t k = size_t(first - layout.groups.begin());
    const Rect& r = rects[k];
    layout.fits[size_t(i)] =
        FitInGroupBox(box, ClampToInt32(Width64(r)), ClampToInt32(Height64(r)), turned(r));
  }
}

}  // namespace lumo::filewrite
