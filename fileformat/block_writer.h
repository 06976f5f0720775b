#pragma once
// The template file's block writer: the header and table with their values patched in as each
// block starts, the picture streams encoded on workers, and the frame blocks. It knows the layout
// of the file, not the document; template_file_write.cpp lays a document or converted pictures
// out through it.

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "document/photo_group.h"
#include "fileformat/embedded_pictures.h"
#include "fileformat/template_file.h"
#include "fileformat/template_tags.h"
#include "imaging/picture_codec.h"
#include "imaging/rotation.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "platform/raster_record.h"
#include "platform/result.h"

namespace lumo::filewrite {

using tags::kTableStart;

// Everything about the frames that the file holds, worked out before the first byte.
struct FrameLayout {
  std::vector<Rect> stored;    // frame list rectangles
  std::vector<Rect> previews;  // frame preview list rectangles
  std::vector<int32_t> groups;
  int32_t stored_width = 0;
  int group_count = 0;
  // Per group below group_count: the fitted preview, absent for a group without frames.
  std::array<std::optional<GroupFit>, kPhotoGroupCount> fits;
};

// The tags of the table in file order.
std::vector<uint16_t> TableTags(uint16_t flags, int frames, int groups);

// A picture on its way into the file: laid on its canvas, turned into stored orientation, gold
// in its stored form, encoded. The picture's pixels stay the caller's and must outlive the job.
struct StreamJob {
  RasterImage picture;
  CanvasPlacement at;
  QuarterTurn turn = QuarterTurn::kNone;
  bool gold = false;
  ImageFilterObject* filter = nullptr;
  int quality = 0;

  Result<std::vector<uint8_t>> Run() const {
    return EncodeStoredCanvas(picture, at, turn, gold, filter, quality);
  }
};

// A stream made on a worker while the next picture is laid out and the page is composed: the
// encodes are most of a save. Taking it waits; so does destroying it.
class PendingStream {
 public:
  explicit PendingStream(StreamJob job) : job_(std::make_shared<StreamJob>(std::move(job))) {
    try {
      encoded_ = std::async(std::launch::async, [job = job_] { return job->Run(); });
    } catch (const std::exception&) {
      ready_.emplace(job_->Run());  // no thread to be had: make it here
    }
  }
  Result<std::vector<uint8_t>> Take() {
    if (ready_) return std::move(*ready_);
    return encoded_.get();
  }

 private:
  std::shared_ptr<StreamJob> job_;
  std::optional<Result<std::vector<uint8_t>>> ready_;
  std::future<Result<std::vector<uint8_t>>> encoded_;
};

// Writes blocks in file order, keeping its own position so a back-patch needs two seeks only.
class BlockWriter {
 public:
  BlockWriter(ReplacingFile& out, int quality) : out_(out), quality_(quality) {}

  Status Write(std::span<const uint8_t> bytes) {
    if (Status s = out_.Write(bytes); !s) return s;
    position_ += bytes.size();
    return Status::Ok();
  }

  Status Patch(uint64_t at, uint32_t value) {
    uint8_t bytes[4];
    WriteLE32(bytes, value);
    if (Status s = out_.SeekTo(at); !s) return s;
    if (Status s = out_.Write(bytes); !s) return s;
    return out_.SeekTo(position_);
  }

  // Magic, content flags, counts, and the table with every value 0.
  Status Header(uint16_t flags, int frames, int groups) {
    std::vector<uint8_t> bytes(kTableStart);
    WriteBE16(&bytes[0], kTemplateMagic);
    WriteBE16(&bytes[2], flags);
    bytes[4] = uint8_t(frames);
    bytes[5] = uint8_t(groups);
    bytes[6] = uint8_t(groups);
    for (uint16_t tag : TableTags(flags, frames, groups)) {
      values_[tag] = bytes.size() + 2;
      bytes.resize(bytes.size() + 6);
      WriteBE16(&bytes[bytes.size() - 6], tag);
    }
    return Write(bytes);
  }

  // The block of `tag` starts here.
  Status Enter(uint16_t tag) { return Patch(values_.at(tag), uint32_t(position_)); }

  Status Thumbnail(const RasterImage& thumbnail) {
    auto jpeg = EncodePicture(PictureType::kJpeg, thumbnail, quality_);
    if (!jpeg) return jpeg.status();
    if (Status s = Enter(tags::kThumbnail); !s) return s;
    const uint64_t length_at = position_;
    if (Status s = LE32(0); !s) return s;
    auto written = WriteThumbnailSegment(out_, *jpeg);
    if (!written) return written.status();
    position_ += *written;
    return Patch(length_at, *written);
  }

  Status Picture(uint16_t tag, PendingStream& stream) { return Picture(tag, stream.Take()); }
  Status Picture(uint16_t tag, const Result<std::vector<uint8_t>>& jpeg) {
    if (!jpeg) return jpeg.status();
    if (Status s = Enter(tag); !s) return s;
    const uint64_t length_at = position_;
    if (Status s = LE32(0); !s) return s;
    if (Status s = Write(*jpeg); !s) return s;
    return Patch(length_at, uint32_t(jpeg->size()));
  }

  // A bare stream whose offset goes into a group preview block.
  Status Crop(uint64_t offset_at, const RasterImage& crop) {
    auto jpeg = EncodePicture(PictureType::kJpeg, crop, quality_);
    if (!jpeg) return jpeg.status();
    if (Status s = Patch(offset_at, uint32_t(position_)); !s) return s;
    return Write(*jpeg);
  }

  Status LE32(uint32_t value) {
    uint8_t bytes[4];
    WriteLE32(bytes, value);
    return Write(bytes);
  }

  uint64_t position() const { return position_; }

 private:
  ReplacingFile& out_;
  int quality_;
  uint64_t position_ = 0;
  std::map<uint16_t, uint64_t> values_;  // where each tag's value sits
};

// The frame blocks, each entered in the table as it starts.
Status WriteFrameList(BlockWriter& out, const FrameLayout& layout);
Status WriteFramePreviews(BlockWriter& out, const FrameLayout& layout);
// A group without frames has no block; its entry points at whatever comes next. With a single
// frame the block's crop offsets are patched later: their places go to `crop_offsets`.
Status WriteGroupPreviews(BlockWriter& out, const FrameLayout& layout,
                          std::optional<uint64_t>* crop_offsets);
Status WriteGroupMembers(BlockWriter& out, const FrameLayout& layout);

// Cuts the template (mask = false) or mask crop of the single frame.
using CropMaker = std::function<Result<PlainPicture>(bool mask)>;

// Frame list, previews, group previews, the two crops of a single frame, member blocks.
Status WriteFrameSection(BlockWriter& out, const FrameLayout& layout, const CropMaker& crop);

// Fills the group previews from the frames' unturned rectangles.
void FitGroups(FrameLayout& layout, const std::vector<Rect>& rects, const GroupBox& box,
               const std::function<bool(const Rect&)>& turned);

}  // namespace lumo::filewrite
