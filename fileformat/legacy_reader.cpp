// The legacy v4a layout: chunks of tag, big-endian length and data, from offset 0 to the end.
// Frames and pictures are in the file's own coordinates; no margin and no turning apply.

#include <functional>

#include "document/photo_group.h"
#include "fileformat/read_support.h"
#include "fileformat/template_file.h"
#include "fileformat/template_tags.h"

namespace lumo {
namespace {

using fileread::ByteCursor;

// Six 16-bit fields of two bytes each. ReadLegacyRecord doesn't check its reads, so whoever calls
// it must first make sure with Has that this many bytes per record are left.
constexpr uint64_t kLegacyRecordBytes = 12;
constexpr int32_t kLegacyWatermarkWidth = 1664;
constexpr uint8_t kWatermarkPad = 210;

// `start` is the offset of the tag and serves the error texts; `data` lies 6 bytes further on,
// past the 2-byte tag and the 4-byte length.
struct Chunk {
  uint16_t tag = 0;
  uint32_t length = 0;
  uint64_t start = 0;
  uint64_t data = 0;
};

// From a visitor, kNext asks for the next chunk; from WalkChunks it means that the chunks ran out
// and no visit stopped or failed.
enum class Walk { kNext, kStop, kFail };
using ChunkVisitor = std::function<Walk(const Chunk& chunk, ByteCursor& in, std::string* problem)>;

// Visits the chunks in order with the cursor at each chunk's data, until a visit stops or fails or
// the file ends (kNext). A chunk header cut short fails.
Walk WalkChunks(ByteCursor& in, const ChunkVisitor& visit, std::string* problem) {
  uint64_t position = 0;
  while (position < in.size()) {
    Chunk chunk;
    chunk.start = position;
    // Cannot fail, since the loop condition keeps the position inside the file.
    in.Seek(position, "chunk");
    if (!in.BE16(&chunk.tag, "chunk tag") || !in.BE32(&chunk.length, "chunk length")) {
      *problem = in.error();
      return Walk::kFail;
    }
    chunk.data = in.position();
    Walk next = visit(chunk, in, problem);
    if (next != Walk::kNext) return next;
    // The next chunk is found from the length, not from the cursor, so a visitor may read too
    // little or seek elsewhere. With start 0 and length 10 the next chunk is at 16. The sum is
    // 64-bit and grows by at least 6 a turn, so the loop ends even on chunks of length 0.
    position = chunk.data + chunk.length;
  }
  return Walk::kNext;
}

Walk Refuse(std::string* problem, std::string text) {
  *problem = std::move(text);
  return Walk::kFail;
}

// The legacy frame record: left, top, unused, reserved (low byte), width, height.
void ReadLegacyRecord(ByteCursor& in, int32_t group, FrameRecord* frame) {
  // v[2] is read only to get past it. The sums below are made in int, so an edge beyond 65535
  // doesn't wrap: left 60000 and width 10000 give right 70000.
  uint16_t v[6] = {};
  for (uint16_t& value : v) in.LE16(&value, "frame record");
  frame->left = v[0];
  frame->top = v[1];
  frame->reserved = uint8_t(v[3]);
  frame->right = v[0] + v[4];
  frame->bottom = v[1] + v[5];
  frame->group = group;
}

// Called once per chunk with the same outputs, so the flags and counts build up over the walk.
// Chunks with other tags change nothing.
Walk ReadHeaderChunk(const Chunk& chunk, ByteCursor& in, std::string* problem, uint16_t* flags,
                     uint8_t* frames, uint8_t* groups) {
  if (chunk.tag == tags::kLegacyWatermark) {
    *flags = kFlagWatermark;
  } else if (chunk.tag == tags::kLegacySingleGroup) {
    uint16_t n = 0;
    if (!in.LE16(&n, "frame count")) return Refuse(problem, in.error());
    *frames = uint8_t(n);  // the header keeps the low byte
    *groups = 1;
  } else if (chunk.tag == tags::kLegacyMultiGroup) {
    uint8_t g = 0;
    if (!in.Byte(&g, "group count")) return Refuse(problem, in.error());
    if (g > 4)
      return Refuse(problem, "multi-group chunk at offset " + std::to_string(chunk.start) +
                                 " has " + std::to_string(g) + " groups; 1 to 4 expected");
    // Only the low byte of the total is kept, as for a single group: 200 + 100 gives 44.
    // ReadFrameChunk adds up in int and refuses such a total instead.
    uint8_t sum = 0;
    for (int j = 0; j < g; ++j) {
      uint8_t n = 0;
      if (!in.Byte(&n, "frame count")) return Refuse(problem, in.error());
      sum = uint8_t(sum + n);
    }
    *groups = g;
    *frames = sum;
  }
  // Reached after every chunk that was read without failure. The count is still 0 until a chunk of
  // frames sets it, and the first nonzero count ends the walk.
  return *frames == 0 ? Walk::kNext : Walk::kStop;
}

// Must be called only for the two frame tags, as whatever is not the single-group tag is read as
// multi-group. That form holds the group count, one count byte per group, 12 skipped bytes per
// group, then one table entry per group with the file offset of its records.
Walk ReadFrameChunk(const Chunk& chunk, ByteCursor& in, std::string* problem,
                    std::vector<FrameRecord>* frames) {
  std::string where = " in the frame chunk at offset " + std::to_string(chunk.start);
  if (chunk.tag == tags::kLegacySingleGroup) {
    uint16_t n = 0;
    if (!in.LE16(&n, "frame count")) return Refuse(problem, in.error());
    if (n == 0) return Refuse(problem, "frame count 0" + where);
    // Checked before the vector is sized, so that the unchecked record reads below cannot run
    // short. Three frames need 36 bytes.
    if (!in.Has(kLegacyRecordBytes * n, "frame records")) return Refuse(problem, in.error());
    frames->assign(n, FrameRecord());
    for (FrameRecord& frame : *frames) ReadLegacyRecord(in, 1, &frame);
    return Walk::kStop;
  }
  uint8_t groups = 0;
  if (!in.Byte(&groups, "group count")) return Refuse(problem, in.error());
  // Must come before the loop, which uses the group count as its bound for filling `counts`.
  if (!IsPhotoGroup(groups))
    return Refuse(problem, "group count " + std::to_string(groups) + where + "; 1 to 4 expected");
  uint8_t counts[kPhotoGroupCount] = {};
  int total = 0;
  for (int j = 0; j < groups; ++j) {
    if (!in.Byte(&counts[j], "frame count")) return Refuse(problem, in.error());
    total += counts[j];
  }
  // A single group may be empty as long as the total is in range.
  if (total < 1 || total > 255)
    return Refuse(problem, std::to_string(total) + " frames" + where + "; 1 to 255 expected");
  if (!in.Skip(12 * uint64_t(groups), "multi-group chunk")) return Refuse(problem, in.error());
  frames->assign(size_t(total), FrameRecord());
  size_t next = 0;
  for (int j = 0; j < groups; ++j) {
    uint32_t offset = 0;
    // The entry tags rise by one per group, so the table must list the groups in order.
    if (!in.Entry(uint16_t(tags::kLegacyGroupEntry + j), &offset))
      return Refuse(problem, in.error());
    // The records lie at an offset from the start of the file, so the place in the table is kept
    // for the next entry.
    uint64_t after_entry = in.position();
    std::string what = "frame records of group " + std::to_string(j + 1);
    if (!in.Seek(offset, what.c_str()) || !in.Has(kLegacyRecordBytes * counts[j], what.c_str()))
      return Refuse(problem, in.error());
    // `next` runs on across the groups: counts of 2 and 3 fill places 0 to 1 with group 1 and
    // places 2 to 4 with group 2.
    for (int k = 0; k < counts[j]; ++k) ReadLegacyRecord(in, j + 1, &(*frames)[next++]);
    in.Seek(after_entry, "multi-group chunk");
  }
  return Walk::kStop;
}

}  // namespace

Result<TemplateHeader> TemplateFile::ReadHeaderLegacy() {
  ByteCursor in(input_);
  TemplateHeader header;
  std::string problem;
  Walk end = WalkChunks(
      in,
      [&](const Chunk& chunk, ByteCursor& at, std::string* why) {
        return ReadHeaderChunk(chunk, at, why, &header.flags, &header.frame_count,
                               &header.group_count);
      },
      &problem);
  if (end == Walk::kFail) return Status::Fail(problem);
  if (end == Walk::kNext) return Status::Fail("the file ends without a chunk of photo frames");
  return header;
}

// Walks to the end of the file, as the visitor never stops. A picture without a chunk is no
// failure; its field stays as TemplatePictures starts it.
Result<TemplatePictures> TemplateFile::ReadPicturesLegacy() {
  TemplatePictures pictures;
  auto visit = [&](const Chunk& chunk, ByteCursor& in, std::string* problem) {
    const char* name = chunk.tag == tags::kLegacyTemplate    ? "template chunk"
                       : chunk.tag == tags::kLegacyMask      ? "mask chunk"
                       : chunk.tag == tags::kLegacyWatermark ? "watermark chunk"
                                                             : nullptr;
    if (name == nullptr) return Walk::kNext;
    auto refuse = [&](const std::string& why) {
      return Refuse(problem,
                    std::string(name) + " at offset " + std::to_string(chunk.start) + ": " + why);
    };
    // Must precede subspan, whose behaviour is undefined when the range runs past the end of the
    // input.
    if (!in.Has(chunk.length, name)) return refuse(in.error());
    if (chunk.length == 0) return refuse("no picture data");
    auto stream = std::span<const uint8_t>(input_).subspan(size_t(chunk.data), chunk.length);
    PlainPicture decoded;
    // The watermark always comes out 1664 columns wide, padded or cut to its middle. Levels up to
    // 160 then become 110 and all others 210.
    if (chunk.tag == tags::kLegacyWatermark) {
      PlainPicture scratch;
      if (Status s = fileread::DecodeFittedToWidth(stream, kLegacyWatermarkWidth, kWatermarkPad,
                                                   &scratch, &decoded);
          !s)
        return refuse(s.message());
      // The pad is 210 already and stays so.
      fileread::TwoLevels(decoded.image(), 160, 110, 210);
      pictures.watermark = std::move(decoded);
      return Walk::kNext;
    }
    if (Status s = fileread::DecodeStream(stream, &decoded); !s) return refuse(s.message());
    // Only the mask is held to 8 bits; the template picture may also have 24, the other depth that
    // OpenStream lets through.
    if (chunk.tag == tags::kLegacyMask && decoded.image().bits != 8)
      return refuse("the picture has " + std::to_string(decoded.image().bits) +
                    " bits per pixel, not 8");
    // A later chunk of the same tag replaces the earlier picture.
    (chunk.tag == tags::kLegacyTemplate ? pictures.template_picture : pictures.mask) =
        std::move(decoded);
    return Walk::kNext;
  };
  ByteCursor in(input_);
  std::string problem;
  if (WalkChunks(in, visit, &problem) == Walk::kFail) return Status::Fail(problem);
  return pictures;
}

// Starts again from offset 0 with its own cursor, so it doesn't depend on ReadHeaderLegacy having
// run. The first chunk of frames gives the whole list, and later ones are not read.
Result<std::vector<FrameRecord>> TemplateFile::ReadFramesLegacy() {
  ByteCursor in(input_);
  std::vector<FrameRecord> frames;
  std::string problem;
  Walk end = WalkChunks(
      in,
      [&](const Chunk& chunk, ByteCursor& at, std::string* why) {
        if (chunk.tag != tags::kLegacySingleGroup && chunk.tag != tags::kLegacyMultiGroup)
          return Walk::kNext;
        return ReadFrameChunk(chunk, at, why, &frames);
      },
      &problem);
  if (end == Walk::kFail) return Status::Fail(problem);
  if (end == Walk::kNext) return Status::Fail("the file ends without a chunk of photo frames");
  return frames;
}

}  // namespace lumo
