/*
 * Parses the raw bytes without the reader under test and keeps what it finds in a WrittenLayout.
 * WalkBlocks first has ReadLayout fill in the counts and the table, then moves one running offset
 * from block to block and requires each tag to point exactly there. Tests use the offsets it
 * leaves behind to look at single records, or pass them to StreamInfo and DecodeAt for the JPEG
 * streams.
 */
#pragma once
// Reading written template files back byte by byte for the writer's tests: the header, the tag
// table, and a walk over every block that checks they follow each other without gaps.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fileformat/template_tags.h"
#include "imaging/picture_codec.h"
#include "platform/byte_order.h"

#include "fileformat/template_file.h"

namespace lumo {

// Lets gtest print a failed comparison as (10, 20, 50, 68) instead of as raw bytes.
inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

}  // namespace lumo

namespace lumo::test {

inline Rect RectOf(const FrameRecord& f) {
  return {f.left, f.top, f.right, f.bottom};
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  // The order of a directory_iterator is unspecified, so the names are sorted to be comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// ReadLayout appends to the tags, so use a fresh object for each file.
struct WrittenLayout {
  uint16_t flags = 0;
  int frames = 0;
  int groups = 0;
  int group_previews = 0;
  std::vector<uint16_t> tags;          // in table order
  std::map<uint16_t, uint32_t> value;  // tag -> offset
  std::map<uint16_t, uint32_t> next;   // block tag -> offset just after its block
  uint32_t crops[2] = {0, 0};          // offsets of the crop streams, when there are any
};

// The header and table (up to 3 + 2 + 2 + 8 entries).
inline bool ReadLayout(const std::vector<uint8_t>& b, WrittenLayout* out) {
  if (b.size() < 7 || ReadBE16(&b[0]) != 0x5450) return false;
  out->flags = ReadBE16(&b[2]);
  out->frames = b[4];
  out->groups = b[5];
  out->group_previews = b[6];
  // Flags 3 with 3 frames in 2 groups give 3 + 1 + 1 + 2 + 4 = 11 entries.
  size_t entries = 3 + (out->flags & 1) + ((out->flags >> 1) & 1) + (out->frames > 0 ? 2 : 0) +
                   2 * size_t(out->groups);
  if (b.size() < 7 + 6 * entries) return false;
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* p = &b[7 + 6 * i];
    out->tags.push_back(ReadBE16(p));
    // An entry is a big-endian tag followed by a little-endian offset from the start of the file.
    out->value[ReadBE16(p)] = ReadLE32(p + 2);
  }
  return true;
}

// The end of a bare JPEG stream: just after its end-of-image marker (stuffing keeps FF D9 out
// of the coded data).
inline size_t JpegEnd(const std::vector<uint8_t>& b, size_t start) {
  for (size_t i = start + 2; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xD9) return i + 2;
  // Zero can stand for "not found" because a real end lies at least four bytes after the start.
  return 0;
}

inline bool StartsJpeg(const std::vector<uint8_t>& b, size_t at) {
  return at + 2 <= b.size() && b[at] == 0xFF && b[at + 1] == 0xD8;
}

// Walks every block in file order; `groups` is the group of each frame in frame order.
inline ::testing::AssertionResult WalkBlocks(const std::vector<uint8_t>& b,
                                             const std::vector<int>& groups,
                                             WrittenLayout* layout) {
  if (!ReadLayout(b, layout)) return ::testing::AssertionFailure() << "no header";
  const WrittenLayout& l = *layout;
  size_t at = 7 + 6 * l.tags.size();
  auto expect_at = [&](uint16_t tag) -> ::testing::AssertionResult {
    if (l.value.at(tag) != at)
      return ::testing::AssertionFailure() << "tag " << std::hex << tag << " points at " << std::dec
                                           << l.value.at(tag) << ", expected " << at;
    return ::testing::AssertionSuccess();
  };
  // The length does not count its own four bytes. `skip` is what stands before the JPEG stream but
  // is counted in the length: 66 bytes for the thumbnail.
  auto length_block = [&](uint16_t tag, size_t skip) -> ::testing::AssertionResult {
    if (auto r = expect_at(tag); !r) return r;
    if (at + 4 > b.size()) return ::testing::AssertionFailure() << "short file";
    const size_t length = ReadLE32(&b[at]);
    if (!StartsJpeg(b, at + 4 + skip))
      return ::testing::AssertionFailure() << "no JPEG stream in block " << std::hex << tag;
    at += 4 + length;
    layout->next[tag] = uint32_t(at);
    return ::testing::AssertionSuccess();
  };
  if (auto r = length_block(tags::kThumbnail, 66); !r) return r;
  for (uint16_t tag : {tags::kTemplate, tags::kMask, tags::kWatermark, tags::kGold}) {
    if (l.value.count(tag) == 0) continue;
    if (auto r = length_block(tag, 0); !r) return r;
  }
  if (l.frames > 0) {
    if (auto r = expect_at(tags::kFrameList); !r) return r;
    // A record is 4 bytes of position, 1 of group index and 2 each of width and height. A preview
    // box is four 16-bit values.
    at += 9 * size_t(l.frames);
    if (auto r = expect_at(tags::kFramePreview); !r) return r;
    at += 8 * size_t(l.frames);
  }
  size_t crop_offsets = 0;
  for (int i = 0; i < l.groups; ++i) {
    if (auto r = expect_at(uint16_t(tags::kGroupPreview + i)); !r) return r;
    // A group without frames has a table entry but no block, so the offset stays and the next
    // group's entry must hold the same value.
    if (std::count(groups.begin(), groups.end(), i + 1) == 0) continue;
    // The block is width and height, two boxes of 8 bytes, then from byte 20 the two crop offsets.
    crop_offsets = at + 20;
    at += 28;
  }
  if (l.frames == 1 && crop_offsets != 0) {
    for (int k = 0; k < 2; ++k) {
      const uint32_t offset = ReadLE32(&b[crop_offsets + 4 * k]);
      if (offset != at || !StartsJpeg(b, at))
        return ::testing::AssertionFailure()
               << "crop stream " << k << " at " << offset << ", expected one at " << at;
      layout->crops[k] = offset;
      // Crop streams carry no length, so the end marker is what leads to the next block.
      at = JpegEnd(b, at);
      if (at == 0) return ::testing::AssertionFailure() << "crop stream without an end";
    }
  }
  for (int i = 0; i < l.groups; ++i) {
    if (auto r = expect_at(uint16_t(tags::kGroupMember + i)); !r) return r;
    if (at + 2 > b.size() || b[at] != i) return ::testing::AssertionFailure() << "member block";
    at += 2 + size_t(b[at + 1]);
  }
  // Catches both bytes left over at the end and a last block that runs past the file.
  if (at != b.size())
    return ::testing::AssertionFailure()
           << "the blocks end at " << at << ", the file at " << b.size();
  return ::testing::AssertionSuccess();
}

// The size and depth a stream's header announces.
inline PictureInfo StreamInfo(const std::vector<uint8_t>& b, size_t at) {
  // An unreadable stream gives a default PictureInfo, so the caller's size checks fail instead of
  // the helper.
  auto decoder = OpenPictureDecoder(std::span<const uint8_t>(b).subspan(at), PictureType::kJpeg);
  return decoder ? (*decoder)->info() : PictureInfo{};
}

// Returns an empty picture when decoding fails; check empty() before touching its rows.
inline PlainPicture DecodeAt(const std::vector<uint8_t>& b, size_t at, int bits) {
  auto decoded = DecodePicture(std::span<const uint8_t>(b).subspan(at), PictureType::kJpeg, bits);
  return decoded ? std::move(decoded->picture) : PlainPicture();
}

}  // namespace lumo::test
