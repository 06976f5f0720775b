// The reading side of the template file object, current layout. Nothing in the file is trusted:
// every offset, length and count is checked against the file before it is used.

#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "document/photo_group.h"
#include "fileformat/read_support.h"
#include "fileformat/stored_layout.h"
#include "fileformat/template_file.h"
#include "fileformat/template_tags.h"

namespace lumo {
namespace {

using fileread::ByteCursor;
using fileread::Hex16;

using tags::kTableStart;
constexpr uint8_t kWatermarkPad = 210;
constexpr uint8_t kGoldPad = 255;
constexpr uint8_t kGoldNoFoilTop = 20;  // stored levels 0-20 are no foil
// Position 4, reserved byte 1, width 2 and height 2.
constexpr uint64_t kFrameRecordBytes = 9;
constexpr uint64_t kThumbnailSegmentHeader = 66;  // bytes of the segment before the stream

// Indexed by PictureTag, so the two must keep the same order. It is also the order of the entries
// in the tag table.
constexpr uint16_t kPictureTags[] = {tags::kThumbnail, tags::kTemplate, tags::kMask,
                                     tags::kWatermark, tags::kGold};
enum PictureTag { kThumbnailTag, kTemplateTag, kMaskTag, kWatermarkTag, kGoldTag };

// TemplateHeader plus the group preview count, which is needed to know how many table entries lie
// before the group member entries.
struct Header {
  uint16_t flags = 0;
  uint8_t frames = 0;
  uint8_t groups = 0;
  uint8_t group_previews = 0;
};

// Takes the flags at offset 2, frames at 4, groups at 5 and group previews at 6. The magic is
// skipped, not checked; IsTemplateFile does that.
bool ReadCounts(ByteCursor& in, Header* header) {
  return in.Seek(2, "header") && in.BE16(&header->flags, "content flags") &&
         in.Byte(&header->frames, "frame count") && in.Byte(&header->groups, "group count") &&
         in.Byte(&header->group_previews, "group preview count");
}

// The span of a picture block's stream, bounded by the block's own length.
bool PictureStream(ByteCursor& in, uint32_t block, const char* what, std::span<const uint8_t> file,
                   std::span<const uint8_t>* stream) {
  uint32_t length = 0;
  if (!in.Seek(block, what) || !in.LE32(&length, what)) return false;
  if (length == 0)
    return in.Fail(std::string(what) + " at offset " + std::to_string(block) +
                   " has a stream length of 0");
  // Must come before subspan, whose behaviour is undefined when the length runs past the end of
  // the file.
  if (!in.Has(length, what)) return false;
  *stream = file.subspan(size_t(in.position()), length);
  // The cursor is left at the start of the stream, so a caller walking the table has to seek back
  // itself.
  return true;
}

}  // namespace

Status TemplateFile::IsTemplateFile() {
  if (Status s = CheckReading(); !s) return s;
  // A legacy file is recognised by its name alone; its bytes are not looked at here.
  if (legacy_) return Status::Ok();
  ByteCursor in(input_);
  uint16_t magic = 0;
  if (!in.BE16(&magic, "magic")) return Status::Fail(in.error());
  if (magic != kTemplateMagic)
    return Status::Fail("the file starts with " + Hex16(magic) + ", not the magic " +
                        Hex16(kTemplateMagic) + " (bytes 54 50)");
  return Status::Ok();
}

// Gives the counts as they stand in the file. A frame count of 0 or a group count of 5 passes here
// and is refused by ReadFramesCurrent.
Result<TemplateHeader> TemplateFile::ReadHeader() {
  if (Status s = CheckReading(); !s) return s.failure();
  if (legacy_) return ReadHeaderLegacy();
  ByteCursor in(input_);
  TemplateHeader header;
  if (!in.Seek(2, "header") || !in.BE16(&header.flags, "content flags") ||
      !in.Byte(&header.frame_count, "frame count") || !in.Byte(&header.group_count, "group count"))
    return Status::Fail(in.error());
  return header;
}

Result<TemplatePictures> TemplateFile::ReadPictures() {
  if (Status s = CheckReading(); !s) return s.failure();
  return legacy_ ? ReadPicturesLegacy() : ReadPicturesCurrent();
}

// Works in three passes: the table walk collects each stream's span, the streams are decoded into
// their blocks, and then the first failure in table order is reported. The failure told therefore
// does not depend on which thread finishes first.
Result<TemplatePictures> TemplateFile::ReadPicturesCurrent() {
  ByteCursor in(input_);
  Header header;
  if (!ReadCounts(in, &header) || !in.Seek(kTableStart, "tag table"))
    return Status::Fail(in.error());
  uint32_t value = 0;
  // The thumbnail's entry stands first and has to be stepped over; its block is not read here.
  if (!in.Entry(kPictureTags[kThumbnailTag], &value)) return Status::Fail(in.error());

  TemplatePictures pictures;
  struct Block {
    PictureTag tag;
    const char* name;
    PlainPicture* out;
    uint32_t offset = 0;
    std::span<const uint8_t> stream;
    Status decoded = Status::Ok();
  };
  Block blocks[] = {{kTemplateTag, "template block", &pictures.template_picture, 0, {}, {}},
                    {kMaskTag, "mask block", &pictures.mask, 0, {}, {}},
                    {kWatermarkTag, "watermark block", &pictures.watermark, 0, {}, {}},
                    {kGoldTag, "gold block", &pictures.gold, 0, {}, {}}};
  // The table first: every stream's place, up to the first entry that fails. Its failure counts
  // only once the blocks before it have decoded.
  std::vector<Block*> found;
  std::optional<std::string> table_error;
  for (Block& block : blocks) {
    // A picture the flags do not announce has no entry in the table, so nothing may be consumed
    // for it.
    if (block.tag == kWatermarkTag && !(header.flags & kFlagWatermark)) continue;
    if (block.tag == kGoldTag && !(header.flags & kFlagGold)) continue;
    if (!in.Entry(kPictureTags[block.tag], &block.offset)) {
      table_error = in.error();
      break;
    }
    // PictureStream moves the cursor into the block, so the place of the next entry is kept here
    // and restored afterwards.
    uint64_t next_entry = in.position();
    if (!PictureStream(in, block.offset, block.name, input_, &block.stream)) {
      table_error = in.error();
      break;
    }
    // The pointers stay valid because blocks is a fixed array that lives until the helpers have
    // been joined.
    found.push_back(&block);
    in.Seek(next_entry, "tag table");
  }

  // The watermark and gold take the template's width, which its stream's header gives; without
  // one the template block fails first and they are not needed.
  int32_t template_width = 0;
  // Only the stream's header is needed for the width, so the watermark and gold do not have to
  // wait for the template to be decoded. The template is never skipped above, so it is the first
  // block found if there is one.
  if (!found.empty() && found[0]->tag == kTemplateTag) {
    if (auto decoder = fileread::OpenStream(found[0]->stream))
      template_width = (*decoder)->info().width;
  }
  // May run on several threads at once: each call writes only its own block and the picture that
  // block points to. What the calls share, template_width, input_, printer_ and paper_, is not
  // changed while they run. A failure is stored in the block, since a thread has no return value
  // to pass it through.
  auto decode = [&](Block& block) {
    PlainPicture decoded;
    if (block.tag == kTemplateTag || block.tag == kMaskTag) {
      if (Status s = fileread::DecodeStream(block.stream, &decoded); !s) {
        block.decoded = s;
        return;
      }
      if (block.tag == kMaskTag && decoded.image().bits != 8) {
        block.decoded = Status::Fail("the picture has " + std::to_string(decoded.image().bits) +
                                     " bits per pixel, not 8");
        return;
      }
      // ReadFramesCurrent takes the same kStickerMargin off each frame's top, which keeps frames
      // and pictures in one coordinate system. Changing one without the other would shift every
      // frame against its picture.
      if (HasStickerMargin()) {
        auto kept = fileread::DropTopRows(decoded.image(), kStickerMargin);
        if (!kept) {
          block.decoded = kept.status();
          return;
        }
        decoded = std::move(kept.value());
      }
    } else {
      if (template_width < 1) return;  // the template block's failure is the one told
      bool is_gold = block.tag == kGoldTag;
      PlainPicture scratch;
      if (Status s = fileread::DecodeFittedToWidth(
              block.stream, template_width, is_gold ? kGoldPad : kWatermarkPad, &scratch, &decoded);
          !s) {
        block.decoded = s;
        return;
      }
      // Runs on the picture already fitted to the template's width, so the padding passes through
      // the same threshold. The watermark keeps its levels.
      if (is_gold) fileread::TwoLevels(decoded.image(), kGoldNoFoilTop, 255, 0);
    }
    *block.out = std::move(decoded);
  };
  // Each stream on a thread of its own when asked for; the calling thread takes the first.
  std::vector<std::thread> helpers;
  if (decode_in_parallel_) {
    // Starts at 1 because the calling thread takes found[0]; four blocks need at most three
    // helpers.
    for (size_t i = 1; i < found.size(); ++i) {
      // An exception must not leave this loop: it would destroy threads that are still running,
      // and that ends the program.
      try {
        // The index is captured by value, because the loop changes i while the thread is already
        // running.
        helpers.emplace_back([&, i] { decode(*found[i]); });
      } catch (...) {  // no thread to be had: decoded below
        break;
      }
    }
  }
  // After the first block the loop jumps over those the helpers have. With four blocks and one
  // helper i runs 0, 2, 3; with no helper it runs 0, 1, 2, 3.
  for (size_t i = 0; i < found.size(); i = i == 0 ? helpers.size() + 1 : i + 1) {
    decode(*found[i]);
    // Looks only at blocks decoded on this thread, so it does not race with the helpers.
    if (!found[i]->decoded) break;  // the one told; what follows is not needed
  }
  // The helpers write into locals of this call, so they are joined before a result is read and
  // before any return.
  for (std::thread& t : helpers) t.join();

  for (Block* block : found) {
    if (!block->decoded)
      return Status::Fail(std::string(block->name) + " at offset " + std::to_string(block->offset) +
                          ": " + block->decoded.message());
  }
  if (table_error) return Status::Fail(*table_error);
  return pictures;
}

Result<std::vector<FrameRecord>> TemplateFile::ReadFrames(int32_t stored_width) {
  // Checked for both layouts before anything else. ReadFramesCurrent divides by a row length made
  // from this width, and 0 would be a division by zero.
  if (stored_width < 1)
    return Status::Fail("stored width " + std::to_string(stored_width) + " is below 1");
  if (Status s = CheckReading(); !s) return s.failure();
  return legacy_ ? ReadFramesLegacy() : ReadFramesCurrent(stored_width);
}

// Walks the tag table in order, leaving it for the frame list and for each group member block and
// coming back each time. The list gives every frame its rectangle and the member blocks give it
// its group.
Result<std::vector<FrameRecord>> TemplateFile::ReadFramesCurrent(int32_t stored_width) {
  ByteCursor in(input_);
  Header header;
  if (!ReadCounts(in, &header)) return Status::Fail(in.error());
  if (header.frames == 0) return Status::Fail("the header's frame count (offset 4) is 0");
  if (header.groups == 0) return Status::Fail("the header's group count (offset 5) is 0");
  if (header.group_previews == 0)
    return Status::Fail("the header's group preview count (offset 6) is 0");
  // Also keeps the group numbers handed out below within 1-4.
  if (header.groups > kPhotoGroupCount)
    return Status::Fail("the header's group count (offset 5) is " + std::to_string(header.groups) +
                        "; there are only groups A to D");

  if (!in.Seek(kTableStart, "tag table")) return Status::Fail(in.error());
  uint32_t value = 0;
  // The values of these entries are not used; they are read to bring the cursor to the frame
  // list's entry, whose place depends on the flags.
  for (int tag = kThumbnailTag; tag <= kGoldTag; ++tag) {
    if (tag == kWatermarkTag && !(header.flags & kFlagWatermark)) continue;
    if (tag == kGoldTag && !(header.flags & kFlagGold)) continue;
    if (!in.Entry(kPictureTags[tag], &value)) return Status::Fail(in.error());
  }
  uint32_t frame_list = 0;
  if (!in.Entry(tags::kFrameList, &frame_list)) return Status::Fail(in.error());
  uint64_t after_list_entry = in.position();

  // With at most 255 records the list is at most 2295 bytes, so the product cannot overflow.
  if (!in.Seek(frame_list, "frame list") ||
      !in.Has(kFrameRecordBytes * header.frames, "frame list"))
    return Status::Fail(in.error());
  std::vector<FrameRecord> frames(header.frames);
  // A frame's position is a byte offset into a picture of two bytes a pixel. At width 1000 a row
  // is 2000 bytes, so position 40120 gives left 60 and top 20. The 64-bit type keeps a large width
  // from overflowing when doubled.
  const int64_t row_bytes = 2 * int64_t(stored_width);
  for (FrameRecord& frame : frames) {
    uint32_t position = 0;
    uint16_t width = 0, height = 0;
    // Has() above makes these reads safe.
    in.LE32(&position, "frame record");
    in.Byte(&frame.reserved, "frame record");
    in.LE16(&width, "frame record");
    in.LE16(&height, "frame record");
    int64_t left = (position % row_bytes) / 2;
    int64_t top = position / row_bytes;
    // The position counts rows from the top of the stored picture, sticker band included.
    if (HasStickerMargin()) top -= kStickerMargin;
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // The position can be as high as 4294967295. At width 1 a row is 2 bytes, which gives a top of
    // 2147483647, and adding any height would leave int32_t. The sums are therefore tested in 64
    // bits before the casts.
    if (top + height > kMax || left + width > kMax)
      return Status::Fail("frame " + std::to_string(&frame - frames.data()) + " (position " +
                          std::to_string(position) + ") lies far below any picture of width " +
                          std::to_string(stored_width));
    frame.left = int32_t(left);
    frame.top = int32_t(top);
    frame.right = int32_t(left + width);
    frame.bottom = int32_t(top + height);
  }

  // Back to the table behind the frame list's entry. The preview entries that follow are only
  // stepped over, to reach the group member entries.
  in.Seek(after_list_entry, "tag table");
  if (!in.Entry(tags::kFramePreview, &value)) return Status::Fail(in.error());
  for (int i = 0; i < header.group_previews; ++i) {
    if (!in.Entry(uint16_t(tags::kGroupPreview + i), &value)) return Status::Fail(in.error());
  }
  for (int i = 0; i < header.groups; ++i) {
    uint32_t block = 0;
    if (!in.Entry(uint16_t(tags::kGroupMember + i), &block)) return Status::Fail(in.error());
    uint64_t next_entry = in.position();
    std::string what = "member block of group " + std::to_string(i + 1);
    uint8_t index = 0, count = 0;
    // The group number comes from the entry's place in the table, i + 1, not from the block's
    // index byte.
    if (!in.Seek(block, what.c_str()) || !in.Byte(&index, what.c_str()) ||
        !in.Byte(&count, what.c_str()))
      return Status::Fail(in.error());
    // Frames may skip a group, which leaves it empty; the highest group has frames by definition.
    bool last = i + 1 == header.groups;
    // A file that uses groups 1 and 3 has a group count of 3, and its block for group 2 may list 0
    // frames; the block for group 3 must list at least one.
    if (count > header.frames || (count == 0 && last))
      return Status::Fail(what + " at offset " + std::to_string(block) + " lists " +
                          std::to_string(count) + " frames; " + (last ? "1" : "0") + " to " +
                          std::to_string(header.frames) + " expected");
    // Covers the whole list, so the reads in the loop below stay inside the file.
    if (!in.Has(count, what.c_str())) return Status::Fail(in.error());
    for (int k = 0; k < count; ++k) {
      uint8_t frame = 0;
      in.Byte(&frame, what.c_str());
      // The number is used as an index into frames, so it is checked first. Frames count from 0.
      if (frame >= header.frames)
        return Status::Fail(what + " lists frame " + std::to_string(frame) + " at offset " +
                            std::to_string(in.position() - 1) + ", but the file has only " +
                            std::to_string(header.frames) + " frames");
      // A frame listed in two blocks ends up in the later group; one listed in none keeps group 0.
      frames[frame].group = i + 1;
    }
    in.Seek(next_entry, "tag table");
  }
  return frames;
}

// Follows the first table entry to its block, steps over the length field and the segment header,
// and decodes what is left. None of the other pictures is touched.
Result<PlainPicture> TemplateFile::ReadThumbnail() {
  if (Status s = CheckReading(); !s) return s.failure();
  ByteCursor in(input_);
  uint16_t flags = 0;
  uint32_t block = 0, length = 0;
  if (!in.Seek(2, "header") || !in.BE16(&flags, "content flags") ||
      !in.Seek(kTableStart, "tag table") || !in.Entry(kPictureTags[kThumbnailTag], &block) ||
      !in.Seek(block, "thumbnail block") || !in.LE32(&length, "thumbnail block"))
    return Status::Fail(in.error());
  // Must hold before the unsigned subtraction below, which would wrap for a shorter length. A
  // length of 66 leaves no stream at all; 67 leaves one byte.
  if (length <= kThumbnailSegmentHeader)
    return Status::Fail("thumbnail block at offset " + std::to_string(block) + " has a length of " +
                        std::to_string(length) + ", too short for its segment");
  if (!in.Has(length, "thumbnail block")) return Status::Fail(in.error());
  // The 4 is the length field, which the length itself does not count. A block at offset 100 has
  // its stream at 170.
  auto stream = std::span<const uint8_t>(input_).subspan(
      size_t(block) + 4 + kThumbnailSegmentHeader, length - kThumbnailSegmentHeader);
  PlainPicture thumbnail;
  if (Status s = fileread::DecodeStream(stream, &thumbnail); !s) {
    // Kept apart from the other failures, so that a caller can tell a lack of memory from a
    // damaged file.
    if (s.code() == StatusCode::kOutOfMemory) return OutOfMemory("the thumbnail");
    return Status::Fail("thumbnail at offset " +
                        std::to_string(block + 4 + kThumbnailSegmentHeader) + ": " + s.message());
  }
  return thumbnail;
}

Result<std::vector<TagEntry>> TemplateFile::ReadTagTable() {
  if (Status s = CheckReading(); !s) return s.failure();
  std::vector<TagEntry> entries;
  if (legacy_) return entries;  // the legacy layout has no table
  ByteCursor in(input_);
  Header header;
  if (!ReadCounts(in, &header)) return Status::Fail(in.error());
  // The 3 are thumbnail, template and mask; frames add 2, the frame list and the frame preview. A
  // file with a watermark, no gold, 2 frames, 2 group previews and 2 groups has 3 + 1 + 0 + 2 + 2
  // + 2 = 10 entries.
  uint64_t count = 3 + ((header.flags & kFlagWatermark) ? 1 : 0) +
                   ((header.flags & kFlagGold) ? 1 : 0) + (header.frames > 0 ? 2 : 0) +
                   header.group_previews + header.groups;
  // An entry is 6 bytes, 2 for the tag and 4 for the offset. The check comes before the resize and
  // covers every read in the loop.
  if (!in.Seek(kTableStart, "tag table") || !in.Has(6 * count, "tag table"))
    return Status::Fail(in.error());
  entries.resize(size_t(count));
  // Tags and offsets are returned as found, without comparing them with what the layout expects.
  for (TagEntry& entry : entries) {
    in.BE16(&entry.tag, "tag table");
    in.LE32(&entry.offset, "tag table");
  }
  return entries;
}

}  // namespace lumo
