#pragma once
// Lays out template files byte by byte, current and legacy layout, for the reader's tests, the
// fuzz seeds and the open benchmark. Header-only and free of the test framework on purpose.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fileformat/template_tags.h"
#include "imaging/picture_codec.h"
#include "platform/byte_order.h"

namespace lumo::test {

class Bytes {
 public:
  std::vector<uint8_t> data;
  uint32_t size() const { return uint32_t(data.size()); }
  void Byte(uint8_t v) { data.push_back(v); }
  void BE16(uint16_t v) {
    Byte(uint8_t(v >> 8));
    Byte(uint8_t(v));
  }
  void BE32(uint32_t v) {
    BE16(uint16_t(v >> 16));
    BE16(uint16_t(v));
  }
  void LE16(uint16_t v) {
    Byte(uint8_t(v));
    Byte(uint8_t(v >> 8));
  }
  void LE32(uint32_t v) {
    LE16(uint16_t(v));
    LE16(uint16_t(v >> 16));
  }
  void Append(const std::vector<uint8_t>& more) {
    data.insert(data.end(), more.begin(), more.end());
  }
  void PutLE32(uint32_t at, uint32_t v) { WriteLE32(data.data() + at, v); }
};

inline std::vector<uint8_t> JpegOf(const RasterImage& picture, int quality = 95) {
  auto bytes = EncodePicture(PictureType::kJpeg, picture, quality);
  return bytes ? std::move(bytes.value()) : std::vector<uint8_t>();
}

// A picture whose every byte is `level`.
inline PlainPicture FlatPicture(int width, int height, int bits, uint8_t level) {
  PlainPicture p = PlainPicture::Create(width, height, bits);
  if (p) std::memset(p.image().pixels, level, p.image().ByteSize());
  return p;
}

// A frame as the frame list stores it, in stored coordinates.
struct StoredFrame {
  int32_t left = 0;
  int32_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  int group = 1;  // 1-4
  uint8_t reserved = 0;
};

struct BuiltTemplate {
  std::vector<uint8_t> bytes;
  std::map<uint16_t, uint32_t> blocks;   // tag -> offset of its block, as in the table
  std::map<uint16_t, uint32_t> entries;  // tag -> offset of its table entry
};

// The current layout: header, tag table, then the blocks in file order.
struct TemplateBuilder {
  std::vector<uint8_t> thumbnail;  // JPEG streams
  std::vector<uint8_t> template_stream;
  std::vector<uint8_t> mask_stream;
  std::vector<uint8_t> watermark_stream;  // empty: no watermark
  std::vector<uint8_t> gold_stream;       // empty: no gold
  std::vector<StoredFrame> frames;
  int32_t stored_width = 0;  // Ws of the frame positions
  uint16_t extra_flags = 0;  // flag bits beyond what the streams say (for broken files)

  BuiltTemplate Build() const {
    uint16_t flags =
        uint16_t(extra_flags | (watermark_stream.empty() ? 0 : 1) | (gold_stream.empty() ? 0 : 2));
    uint8_t f = uint8_t(frames.size());
    uint8_t g = 0;
    for (const StoredFrame& frame : frames) g = std::max<uint8_t>(g, uint8_t(frame.group));
    std::vector<uint16_t> table = {tags::kThumbnail, tags::kTemplate, tags::kMask};
    if (flags & 1) table.push_back(tags::kWatermark);
    if (flags & 2) table.push_back(tags::kGold);
    if (f > 0) {
      table.push_back(tags::kFrameList);
      table.push_back(tags::kFramePreview);
    }
    for (int i = 0; i < g; ++i) table.push_back(uint16_t(tags::kGroupPreview + i));
    for (int i = 0; i < g; ++i) table.push_back(uint16_t(tags::kGroupMember + i));

    BuiltTemplate built;
    Bytes out;
    out.BE16(0x5450);
    out.BE16(flags);
    out.Byte(f);
    out.Byte(g);
    out.Byte(g);
    for (uint16_t tag : table) {
      built.entries[tag] = out.size();
      out.BE16(tag);
      out.LE32(0);
    }
    auto start = [&](uint16_t tag) {
      built.blocks[tag] = out.size();
      out.PutLE32(built.entries[tag] + 2, out.size());
    };
    start(tags::kThumbnail);
    out.LE32(uint32_t(thumbnail.size() + 66));
    AppendThumbnailSegment(out, thumbnail);
    auto picture = [&](uint16_t tag, const std::vector<uint8_t>& stream) {
      start(tag);
      out.LE32(uint32_t(stream.size()));
      out.Append(stream);
    };
    picture(tags::kTemplate, template_stream);
    picture(tags::kMask, mask_stream);
    if (flags & 1) picture(tags::kWatermark, watermark_stream);
    if (flags & 2) picture(tags::kGold, gold_stream);
    if (f > 0) {
      start(tags::kFrameList);
      for (const StoredFrame& frame : frames) {
        out.LE32(uint32_t((frame.left + frame.top * stored_width) * 2));
        out.Byte(frame.reserved);
        out.LE16(frame.width);
        out.LE16(frame.height);
      }
      start(tags::kFramePreview);
      for (size_t i = 0; i < frames.size(); ++i)
        for (int k = 0; k < 4; ++k) out.LE16(uint16_t(2 * k));
    }
    uint32_t crop_offsets = 0;
    for (int i = 0; i < g; ++i) {
      start(uint16_t(tags::kGroupPreview + i));
      bool used = false;
      for (const StoredFrame& frame : frames) used = used || frame.group == i + 1;
      if (!used) continue;
      for (int k = 0; k < 10; ++k) out.LE16(uint16_t(k));
      if (f == 1) crop_offsets = out.size();
      out.LE32(0);
      out.LE32(0);
    }
    if (f == 1) {
      out.PutLE32(crop_offsets, out.size());
      out.Append(template_stream);
      out.PutLE32(crop_offsets + 4, out.size());
      out.Append(mask_stream);
    }
    for (int i = 0; i < g; ++i) {
      start(uint16_t(tags::kGroupMember + i));
      out.Byte(uint8_t(i));
      uint8_t n = 0;
      for (const StoredFrame& frame : frames) n = uint8_t(n + (frame.group == i + 1));
      out.Byte(n);
      for (size_t k = 0; k < frames.size(); ++k)
        if (frames[k].group == i + 1) out.Byte(uint8_t(k));
    }
    built.bytes = std::move(out.data);
    return built;
  }

  static void AppendThumbnailSegment(Bytes& out, const std::vector<uint8_t>& jpeg) {
    uint32_t j = uint32_t(jpeg.size());
    out.Byte(0xFF);
    out.Byte(0xE1);
    out.BE16(uint16_t(j + 64));
    for (char c : std::string("Exif")) out.Byte(uint8_t(c));
    out.LE16(0);
    out.Byte(0x49);
    out.Byte(0x49);
    out.LE16(42);
    out.LE32(8);
    out.LE16(0);
    out.LE32(14);
    out.LE16(3);
    const uint32_t entries[3][3] = {{0x0103, 3, 6}, {0x0202, 4, j}, {0x0201, 4, 56}};
    for (const auto& e : entries) {
      out.LE16(uint16_t(e[0]));
      out.LE16(uint16_t(e[1]));
      out.LE32(1);
      out.LE32(e[2]);
    }
    out.LE32(0);
    out.Append(jpeg);
  }
};

// A frame record of the legacy layout.
struct LegacyFrame {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t unused = 0;
  uint16_t reserved = 0;
  uint16_t width = 0;
  uint16_t height = 0;
};

// The legacy layout: chunks of tag, big-endian length, data.
struct LegacyBuilder {
  Bytes out;

  // Returns the chunk's offset.
  uint32_t Chunk(uint16_t tag, const std::vector<uint8_t>& data) {
    uint32_t at = out.size();
    out.BE16(tag);
    out.BE32(uint32_t(data.size()));
    out.Append(data);
    return at;
  }
  static void Record(Bytes& b, const LegacyFrame& r) {
    for (uint16_t v : {r.left, r.top, r.unused, r.reserved, r.width, r.height}) b.LE16(v);
  }
  uint32_t SingleGroup(const std::vector<LegacyFrame>& frames) {
    Bytes data;
    data.LE16(uint16_t(frames.size()));
    for (const LegacyFrame& r : frames) Record(data, r);
    return Chunk(tags::kLegacySingleGroup, data.data);
  }
  // The group records follow the entries inside the chunk, at absolute offsets.
  uint32_t MultiGroup(const std::vector<std::vector<LegacyFrame>>& groups) {
    Bytes data;
    data.Byte(uint8_t(groups.size()));
    for (const auto& group : groups) data.Byte(uint8_t(group.size()));
    for (size_t j = 0; j < 12 * groups.size(); ++j) data.Byte(0x5A);
    uint32_t records = out.size() + 6 + data.size() + uint32_t(6 * groups.size());
    for (size_t j = 0; j < groups.size(); ++j) {
      data.BE16(uint16_t(tags::kLegacyGroupEntry + j));
      data.LE32(records);
      records += uint32_t(12 * groups[j].size());
    }
    for (const auto& group : groups)
      for (const LegacyFrame& r : group) Record(data, r);
    return Chunk(tags::kLegacyMultiGroup, data.data);
  }
};

// A small but complete file: a template and mask of the given stored size, optional watermark and
// gold of the given widths, and the given frames. Pictures are flat so that they decode exactly.
struct SampleShape {
  int32_t width = 48;
  int32_t height = 64;
  int template_bits = 24;
  int32_t watermark_width = 0;  // 0: none
  int32_t gold_width = 0;       // 0: none
  std::vector<StoredFrame> frames = {{8, 16, 16, 24, 1, 0}, {24, 8, 16, 16, 1, 0}};
};

inline TemplateBuilder SampleBuilder(const SampleShape& shape) {
  TemplateBuilder b;
  b.thumbnail = JpegOf(FlatPicture(160, 120, 24, 90).image());
  b.template_stream =
      JpegOf(FlatPicture(shape.width, shape.height, shape.template_bits, 200).image());
  b.mask_stream = JpegOf(FlatPicture(shape.width, shape.height, 8, 255).image());
  if (shape.watermark_width > 0)
    b.watermark_stream = JpegOf(FlatPicture(shape.watermark_width, shape.height, 8, 110).image());
  if (shape.gold_width > 0)
    b.gold_stream = JpegOf(FlatPicture(shape.gold_width, shape.height, 8, 10).image());
  b.frames = shape.frames;
  b.stored_width = shape.width;
  return b;
}

inline std::vector<uint8_t> SampleFile(const SampleShape& shape = {}) {
  return SampleBuilder(shape).Build().bytes;
}

// A legacy file with template, mask, watermark and frames of two groups.
inline std::vector<uint8_t> SampleLegacyFile(uint32_t* frame_chunk = nullptr) {
  LegacyBuilder b;
  b.Chunk(tags::kLegacyTemplate, JpegOf(FlatPicture(48, 64, 24, 200).image()));
  b.Chunk(tags::kLegacyMask, JpegOf(FlatPicture(48, 64, 8, 255).image()));
  b.Chunk(tags::kLegacyWatermark, JpegOf(FlatPicture(40, 64, 8, 60).image()));
  b.Chunk(0x1234, {1, 2, 3});
  uint32_t frames =
      b.MultiGroup({{{4, 6, 0, 0, 10, 12}, {20, 30, 0, 1, 8, 8}}, {{2, 2, 0, 0, 4, 4}}});
  if (frame_chunk != nullptr) *frame_chunk = frames;
  return std::move(b.out.data);
}

}  // namespace lumo::test
