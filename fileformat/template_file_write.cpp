// The writing side of the template file object: the editor's document and the converter's stored
// pictures, laid out in one forward pass with the table values and block lengths patched in.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>

#include "document/geometry.h"
#include "document/template_document.h"
#include "fileformat/compose_save_page.h"
#include "fileformat/embedded_pictures.h"
#include "fileformat/stored_layout.h"
#include "fileformat/template_file.h"
#include "fileformat/template_tags.h"
#include "imaging/compositing.h"
#include "imaging/picture_codec.h"
#include "imaging/rotation.h"
#include "platform/byte_order.h"

namespace lumo {
namespace {

using tags::kTableStart;
constexpr int kMaxFrames = 255;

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
std::vector<uint16_t> TableTags(uint16_t flags, int frames, int groups) {
  std::vector<uint16_t> tags = {tags::kThumbnail, tags::kTemplate, tags::kMask};
  if (flags & kFlagWatermark) tags.push_back(tags::kWatermark);
  if (flags & kFlagGold) tags.push_back(tags::kGold);
  if (frames > 0) {
    tags.push_back(tags::kFrameList);
    tags.push_back(tags::kFramePreview);
  }
  for (int i = 0; i < groups; ++i) tags.push_back(uint16_t(tags::kGroupPreview + i));
  for (int i = 0; i < groups; ++i) tags.push_back(uint16_t(tags::kGroupMember + i));
  return tags;
}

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

  Status Picture(uint16_t tag, PendingStream& stream) {
    auto jpeg = stream.Take();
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

void PutRect(std::vector<uint8_t>& bytes, const Rect& r) {
  for (int32_t v : {r.left, r.top, r.right, r.bottom}) {
    bytes.resize(bytes.size() + 2);
    WriteLE16(&bytes[bytes.size() - 2], uint16_t(v));
  }
}

Status WriteFrameList(BlockWriter& out, const FrameLayout& layout) {
  std::vector<uint8_t> bytes(layout.stored.size() * 9);
  uint8_t* p = bytes.data();
  for (const Rect& r : layout.stored) {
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

// A group without frames has no block; its entry points at whatever comes next. With a single
// frame the block's crop offsets are patched later: their places go to `crop_offsets`.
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
    if (layout.stored.size() == 1) *crop_offsets = out.position() + 20;
    if (Status s = out.Write(bytes); !s) return s;
  }
  return Status::Ok();
}

Status WriteGroupMembers(BlockWriter& out, const FrameLayout& layout) {
  for (int i = 0; i < layout.group_count; ++i) {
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

// Cuts the template (mask = false) or mask crop of the single frame.
using CropMaker = std::function<Result<PlainPicture>(bool mask)>;

// Frame list, previews, group previews, the two crops of a single frame, member blocks.
Status WriteFrameSection(BlockWriter& out, const FrameLayout& layout, const CropMaker& crop) {
  if (layout.stored.empty()) return Status::Ok();
  if (Status s = WriteFrameList(out, layout); !s) return s;
  if (Status s = WriteFramePreviews(out, layout); !s) return s;
  std::optional<uint64_t> crop_offsets;
  if (Status s = WriteGroupPreviews(out, layout, &crop_offsets); !s) return s;
  if (crop_offsets) {
    for (bool mask : {false, true}) {
      auto picture = crop(mask);
      if (!picture) return picture.status();
      if (Status s = out.Crop(*crop_offsets + (mask ? 4 : 0), picture->image()); !s) return s;
    }
  }
  return WriteGroupMembers(out, layout);
}

// Fills the group previews from the frames' unturned rectangles.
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

bool IsHigh(const Rect& r) {
  return Height64(r) > Width64(r);
}

// The document's photo frames from the bottom up.
struct DocumentFrame {
  const PhotoFrame* frame;
  Rect page;
};

Result<std::vector<DocumentFrame>> CollectFrames(const TemplateDocument& document) {
  std::vector<DocumentFrame> frames;
  for (const LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    if (e->kind() != LayerKind::kPhotoFrame) continue;
    if (e->frame() == nullptr) return Status::Fail("a photo frame entry has no frame");
    frames.push_back({e->frame(), e->frame()->page_rect()});
  }
  if (frames.size() > size_t(kMaxFrames))
    return Status::Fail(std::to_string(frames.size()) + " photo frames do not fit the header");
  for (const DocumentFrame& f : frames)
    if (f.frame->group() > kPhotoGroupCount)
      return Status::Fail("a photo frame has group " + std::to_string(f.frame->group()));
  return frames;
}

const PictureLayer* FindPictureLayer(const TemplateDocument& document, const char* name) {
  const LayerEntry* entry = document.FindLayer(name);
  return entry != nullptr ? entry->picture() : nullptr;
}

bool BuildOutputCaches(TemplateDocument& document) {
  for (LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    PictureLayer* layer = e->picture();
    if (layer != nullptr && !layer->images().BuildOutputCache()) return false;
  }
  return true;
}

// The stream job of a layer's cached picture or mask on its stored canvas; the picture is read
// from the cache block, so `lock` stays held until the job is done.
Result<StreamJob> LayerStreamJob(MemoryLock& lock, const PictureLayer& layer, LayerPart part_kind,
                                 PictureRole role, int32_t page_width, int32_t page_height,
                                 PrinterModel printer, PaperKind paper) {
  std::optional<RasterImage> part = part_kind == LayerPart::kMask
                                        ? layer.images().CachedMask(lock)
                                        : layer.images().CachedPicture(lock);
  if (!part) return Status::Fail("the " + layer.name() + " layer has no cached picture");
  if ((role == PictureRole::kWatermark || role == PictureRole::kGold) && part->bits != 8)
    return Status::Fail("the " + layer.name() + " layer's picture is not 8-bit");
  StreamJob job;
  job.picture = *part;
  job.at = CanvasFor(role, layer.page_rect(), page_width, page_height, printer, paper);
  job.turn = StoredTurn(page_width, page_height, printer, paper);
  return job;
}

}  // namespace

Status TemplateFile::WriteDocument() {
  if (!writing()) return Status::Fail("no file is open for writing");
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  if (document_ == nullptr) return Status::Fail("no document");
  TemplateDocument& document = *document_;
  auto collected = CollectFrames(document);
  if (!collected) return collected.failure();
  const std::vector<DocumentFrame>& frames = *collected;
  if (!BuildOutputCaches(document))
    return Status::Fail("the layers' output pictures cannot be made");

  // From here on a failure removes the temporary file.
  auto fail = [&](const std::string& why) {
    DiscardOutput();
    return Status::Fail(why);
  };
  const PageSize size = document.GetPageSize();
  const int32_t pw = int32_t(size.width), ph = int32_t(size.height);
  const bool landscape = IsLandscapePage(pw, ph);
  const PictureLayer* templ = FindPictureLayer(document, kTemplateName);
  if (templ == nullptr) return fail("no Template picture layer");
  // Whoever called, nothing is written that points outside the stored picture.
  for (size_t k = 0; k < frames.size(); ++k) {
    const Rect stored = StoredFrameRect(frames[k].page, pw, ph, printer_, paper_);
    if (Status s =
            CheckStoredFrame(int(k) + 1, stored, StoredTemplateWidth(pw, ph, printer_, paper_),
                             StoredTemplateHeight(pw, ph, printer_, paper_));
        !s)
      return fail(s.message());
  }
  const PictureLayer* watermark = FindPictureLayer(document, kWaterMarkName);
  const PictureLayer* gold = FindPictureLayer(document, kGoldName);

  // One lock from here until the streams are encoded: the workers read the pictures straight
  // from the layers' output caches while the page is composed for the thumbnail. The lock is
  // declared before the streams, so a failure waits for the workers before it unlocks.
  std::optional<MemoryLock> lock(std::in_place, *memory_);
  if (!lock->locked()) return fail("cannot lock the memory manager");
  std::optional<PendingStream> streams[4];
  struct StreamSource {
    const PictureLayer* layer;
    LayerPart part;
    PictureRole role;
  };
  const StreamSource sources[] = {
      {templ, LayerPart::kPicture, PictureRole::kTemplate},
      {templ, LayerPart::kMask, PictureRole::kMask},
      {watermark, LayerPart::kPicture, PictureRole::kWatermark},
      {gold, LayerPart::kPicture, PictureRole::kGold},
  };
  for (int i = 0; i < 4; ++i) {
    const StreamSource& source = sources[i];
    if (source.layer == nullptr) continue;
    auto job =
        LayerStreamJob(*lock, *source.layer, source.part, source.role, pw, ph, printer_, paper_);
    if (!job) return fail(job.error());
    job->gold = source.role == PictureRole::kGold;
    job->filter = image_filter_.get();
    job->quality = quality_;
    streams[i].emplace(std::move(*job));
  }

  RasterImage page;
  if (!ComposeCachedSavePage(document, *lock, &page)) return fail("the page cannot be composed");
  auto thumbnail = MakeThumbnail(scaler_.get(), page);
  if (!thumbnail) return fail(thumbnail.error());
  if (watermark != nullptr && !DrawWatermarkMark(thumbnail->image()))
    return fail("the watermark mark cannot be drawn");

  FrameLayout layout;
  layout.stored_width = StoredTemplateWidth(pw, ph, printer_, paper_);
  std::vector<Rect> page_rects;
  const PreviewBox preview = PreviewBoxFor(printer_, paper_, std::min(pw, ph), std::max(pw, ph));
  for (const DocumentFrame& f : frames) {
    page_rects.push_back(f.page);
    layout.groups.push_back(int32_t(f.frame->group()));
    layout.group_count = std::max(layout.group_count, int(f.frame->group()));
    layout.stored.push_back(StoredFrameRect(f.page, pw, ph, printer_, paper_));
    const Rect portrait = landscape ? TurnRectCounterClockwise(f.page, pw) : f.page;
    layout.previews.push_back(PreviewRect(preview, portrait));
  }
  FitGroups(layout, page_rects, GroupBoxFor(printer_),
            [&](const Rect& r) { return IsHigh(r) && (landscape || printer_ != kPrinterKxR900); });

  const uint16_t flags =
      uint16_t((watermark != nullptr ? kFlagWatermark : 0) | (gold != nullptr ? kFlagGold : 0));
  BlockWriter out(*output_, quality_);
  if (Status s = out.Header(flags, int(frames.size()), layout.group_count); !s)
    return fail(s.message());
  if (Status s = out.Thumbnail(thumbnail->image()); !s) return fail(s.message());
  const uint16_t picture_tags[] = {tags::kTemplate, tags::kMask, tags::kWatermark, tags::kGold};
  for (int i = 0; i < 4; ++i) {
    if (!streams[i]) continue;
    if (Status s = out.Picture(picture_tags[i], *streams[i]); !s) return fail(s.message());
  }
  for (std::optional<PendingStream>& stream : streams) stream.reset();
  lock.reset();

  // The crops come from the template layer's own pictures, whose origin is the layer's corner.
  auto crop = [&](bool mask) -> Result<PlainPicture> {
    const int group = layout.groups[0];
    const GroupFit& fit = *layout.fits[size_t(group - 1)];
    const Rect& r = page_rects[0];
    const Rect& at = templ->page_rect();
    auto x = [&](int32_t v) { return ClampToInt32(int64_t(v) - at.left); };
    auto y = [&](int32_t v) { return ClampToInt32(int64_t(v) - at.top); };
    const Rect in_source{x(r.left), y(r.top), x(r.right), y(r.bottom)};
    MemoryLock crop_lock(*memory_);
    if (!crop_lock) return Status::Fail("cannot lock the memory manager");
    std::optional<RasterImage> source =
        mask ? templ->images().CachedMask(crop_lock) : templ->images().CachedPicture(crop_lock);
    if (!source) return Status::Fail("the Template layer has no cached picture");
    return CutFrameCrop(scaler_.get(), *source, in_source,
                        CropTurn(landscape, printer_, paper_, IsHigh(r)), fit.width, fit.height);
  };
  if (Status s = WriteFrameSection(out, layout, crop); !s) return fail(s.message());
  // The composed pictures are the unturned canvases; they are laid only when asked for.
  composed_template_.Reset();
  composed_mask_.Reset();
  composed_pending_ = true;
  write_complete_ = true;
  return Status::Ok();
}

Result<ComposedPictures> TemplateFile::LayComposedFromCaches() const {
  const PictureLayer* templ =
      document_ != nullptr ? FindPictureLayer(*document_, kTemplateName) : nullptr;
  if (memory_ == nullptr || templ == nullptr) return Status::Fail("no Template picture layer");
  const PageSize size = document_->GetPageSize();
  MemoryLock lock(*memory_);
  if (!lock) return Status::Fail("cannot lock the memory manager");
  ComposedPictures laid;
  PlainPicture* composed[] = {&laid.template_picture, &laid.mask};
  for (int i = 0; i < 2; ++i) {
    std::optional<RasterImage> part =
        i == 1 ? templ->images().CachedMask(lock) : templ->images().CachedPicture(lock);
    if (!part) return Status::Fail("the Template layer has no cached picture");
    auto canvas = StorePicture(i == 1 ? PictureRole::kMask : PictureRole::kTemplate, *part,
                               templ->page_rect(), int32_t(size.width), int32_t(size.height),
                               printer_, paper_);
    if (!canvas) return canvas.failure();
    *composed[i] = std::move(*canvas);
  }
  return laid;
}

void TemplateFile::MakePendingComposed() {
  if (!composed_pending_) return;
  composed_pending_ = false;
  auto laid = LayComposedFromCaches();
  if (!laid) return;
  composed_template_ = std::move(laid->template_picture);
  composed_mask_ = std::move(laid->mask);
}

void TemplateFile::DropComposedPictures() {
  composed_pending_ = false;
  composed_template_.Reset();
  composed_mask_.Reset();
}

Status TemplateFile::WriteConverted(RasterImage& template_picture, const RasterImage& mask,
                                    const RasterImage* watermark, const RasterImage* gold,
                                    std::span<const FrameRecord> frames, int group_count) {
  if (!writing()) return Status::Fail("no file is open for writing");
  if (!template_picture.HasPixels() || !mask.HasPixels())
    return Status::Fail("no template or mask");
  if (frames.empty() || frames.size() > size_t(kMaxFrames))
    return Status::Fail("frame count " + std::to_string(frames.size()) + " is not 1-255");
  const int frame_count = int(frames.size());
  if (!IsPhotoGroup(uint32_t(group_count)))
    return Status::Fail("group count " + std::to_string(group_count) + " is not 1-4");
  for (const RasterImage* level : {watermark, gold})
    if (level != nullptr && (!level->HasPixels() || level->bits != 8))
      return Status::Fail("a watermark or gold picture that is not 8-bit");
  for (int k = 0; k < frame_count; ++k) {
    const FrameRecord& f = frames[size_t(k)];
    if (Status s = CheckStoredFrame(k + 1, EvenRect(Rect{f.left, f.top, f.right, f.bottom}),
                                    template_picture.width, template_picture.height);
        !s)
      return s;
  }
  if (Status s = BlendOverWhite(template_picture, mask); !s) return s;

  auto fail = [&](const std::string& why) {
    DiscardOutput();
    return Status::Fail(why);
  };
  auto thumbnail = MakeThumbnail(scaler_.get(), template_picture);
  if (!thumbnail) return fail(thumbnail.error());
  if (watermark != nullptr && !DrawWatermarkMark(thumbnail->image()))
    return fail("the watermark mark cannot be drawn");

  FrameLayout layout;
  layout.stored_width = template_picture.width;
  layout.group_count = group_count;
  std::vector<Rect> rects;
  const PreviewBox preview =
      PreviewBoxFor(printer_, paper_, template_picture.width, template_picture.height);
  for (const FrameRecord& f : frames) {
    const Rect r{f.left, f.top, f.right, f.bottom};
    rects.push_back(r);
    layout.groups.push_back(f.group);
    layout.stored.push_back(EvenRect(r));
    layout.previews.push_back(PreviewRect(preview, r));
  }
  FitGroups(layout, rects, kConvertedGroupBox, [](const Rect&) { return false; });

  const uint16_t flags =
      uint16_t((watermark != nullptr ? kFlagWatermark : 0) | (gold != nullptr ? kFlagGold : 0));
  // Nothing is turned: the pictures are in stored form already.
  std::optional<PendingStream> streams[4];
  const RasterImage* pictures[] = {&template_picture, &mask, watermark, gold};
  for (int i = 0; i < 4; ++i) {
    if (pictures[i] == nullptr) continue;
    const RasterImage& p = *pictures[i];
    streams[i].emplace(StreamJob{p,
                                 CanvasPlacement{p.width, p.height, Rect{0, 0, p.width, p.height}},
                                 QuarterTurn::kNone, i == 3, image_filter_.get(), quality_});
  }
  BlockWriter out(*output_, quality_);
  if (Status s = out.Header(flags, frame_count, group_count); !s) return fail(s.message());
  if (Status s = out.Thumbnail(thumbnail->image()); !s) return fail(s.message());
  const uint16_t picture_tags[] = {tags::kTemplate, tags::kMask, tags::kWatermark, tags::kGold};
  for (int i = 0; i < 4; ++i) {
    if (!streams[i]) continue;
    if (Status s = out.Picture(picture_tags[i], *streams[i]); !s) return fail(s.message());
  }

  const QuarterTurn turn = template_picture.height < template_picture.width
                               ? QuarterTurn::kCounterClockwise
                               : QuarterTurn::kNone;
  auto crop = [&](bool use_mask) -> Result<PlainPicture> {
    const GroupFit& fit = *layout.fits[size_t(layout.groups[0] - 1)];
    return CutFrameCrop(scaler_.get(), use_mask ? mask : template_picture, rects[0], turn,
                        fit.width, fit.height);
  };
  if (Status s = WriteFrameSection(out, layout, crop); !s) return fail(s.message());
  write_complete_ = true;
  return Status::Ok();
}

Status TemplateFile::ComposePageOutput() {
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  if (document_ == nullptr) return Status::Fail("no document");
  std::optional<MemoryLock> lock(std::in_place, *memory_);
  if (!lock->locked()) return Status::Fail("cannot lock the memory manager");
  RasterImage page;
  if (!ComposeSavePage(*document_, lock, &page)) return Status::Fail("the page cannot be composed");
  const PictureLayer* templ = FindPictureLayer(*document_, kTemplateName);
  if (templ == nullptr) return Status::Fail("no Template picture layer");
  std::optional<RasterImage> picture = templ->images().CachedPicture(*lock);
  std::optional<RasterImage> mask = templ->images().CachedMask(*lock);
  if (!picture || !mask) return Status::Fail("the Template layer has no cached picture and mask");
  const Rect& at = templ->page_rect();
  auto composed = LayOnWhiteCanvas(*picture, at, page.width, page.height);
  if (!composed) return composed.failure();
  auto composed_mask = LayOnWhiteCanvas(*mask, at, page.width, page.height);
  if (!composed_mask) return composed_mask.failure();
  composed_template_ = std::move(*composed);
  composed_mask_ = std::move(*composed_mask);
  composed_pending_ = false;
  return Status::Ok();
}

ComposedPictures TemplateFile::ReleaseComposedPictures() {
  MakePendingComposed();
  ComposedPictures taken{std::move(composed_template_), std::move(composed_mask_)};
  composed_template_.Reset();
  composed_mask_.Reset();
  return taken;
}

Result<ComposedPictures> TemplateFile::TakeComposedPictures() const {
  if (composed_pending_) {
    // Laid now, from the caches the write read; the copies are made from these.
    auto laid = LayComposedFromCaches();
    if (!laid) return laid.failure();
    return CopiesOf(laid->template_picture, laid->mask);
  }
  return CopiesOf(composed_template_, composed_mask_);
}

Result<ComposedPictures> TemplateFile::CopiesOf(const PlainPicture& picture,
                                                const PlainPicture& mask) {
  ComposedPictures copies;
  if (!picture.empty()) {
    copies.template_picture = PlainPicture::CopyOf(picture.image());
    if (copies.template_picture.empty())
      return Status::Fail(StatusCode::kOutOfMemory, "out of memory for a copy of the template");
  }
  if (mask.empty()) return copies;
  // The page-layout export turns the mask into 24-bit grey in place, so its block gets the
  // template's size: rows at the template's stride leave each row room for three bytes a pixel.
  const RasterImage& m = mask.image();
  const int32_t stride = picture.empty() ? m.stride : std::max(m.stride, picture.image().stride);
  copies.mask = PlainPicture::CreateWithStride(m.width, m.height, 8, stride);
  if (copies.mask.empty())
    return Status::Fail(StatusCode::kOutOfMemory, "out of memory for a copy of the mask");
  for (int32_t y = 0; y < m.height; ++y) std::memcpy(copies.mask.Row(y), m.Row(y), size_t(m.width));
  return copies;
}

}  // namespace lumo
