// The writing side of the template file object: the editor's document and the converter's stored
// pictures, laid out in one forward pass with the table values and block lengths patched in.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "document/geometry.h"
#include "document/template_document.h"
#include "fileformat/block_writer.h"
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

using filewrite::BlockWriter;
using filewrite::FitGroups;
using filewrite::FrameLayout;
using filewrite::PendingStream;
using filewrite::StreamJob;
using filewrite::WriteFrameSection;
// The header has one byte for the frame count.
constexpr int kMaxFrames = 255;

// A square does not count as high.
bool IsHigh(const Rect& r) {
  return Height64(r) > Width64(r);
}

// The document's photo frames from the bottom up.
struct DocumentFrame {
  // Borrowed from the document, which must not lose the frame while the list is in use.
  const PhotoFrame* frame;
  Rect page;
};

// The order of this list becomes the frame order of the FrameLayout, and with it decides which
// frame the crops show. All refusals here come before anything is written.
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

// Gives null both when there is no such layer and when its entry holds no picture, so callers need
// only one test.
PictureLayer* FindPictureLayer(const TemplateDocument& document, const char* name) {
  const LayerEntry* entry = document.FindLayer(name);
  return entry != nullptr ? entry->picture() : nullptr;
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
  // The template may have colour, but the level pictures are stored with 8 bits, so another depth
  // is refused here.
  if ((role == PictureRole::kWatermark || role == PictureRole::kGold) && part->bits != 8)
    return Status::Fail("the " + layer.name() + " layer's picture is not 8-bit");
  StreamJob job;
  job.picture = *part;
  job.at = CanvasFor(role, layer.page_rect(), page_width, page_height, printer, paper);
  // The turn depends on the page, printer and paper and not on the role, so all pictures of one
  // file are turned alike.
  job.turn = StoredTurn(page_width, page_height, printer, paper);
  return job;
}

}  // namespace

// Checks the document, hands up to four pictures to encoders, composes the page for the thumbnail,
// and then writes header, thumbnail, pictures and frame section in that order. Failures up to the
// building of the caches leave the temporary file open but not complete, so CommitFile would still
// refuse it.
Status TemplateFile::WriteDocument() {
  if (!writing()) return Status::Fail("no file is open for writing");
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  if (document_ == nullptr) return Status::Fail("no document");
  TemplateDocument& document = *document_;
  auto collected = CollectFrames(document);
  if (!collected) return collected.failure();
  const std::vector<DocumentFrame>& frames = *collected;
  // Everything below reads the layers through their cached pictures, so the caches have to be
  // built first.
  if (Status built = BuildOutputCaches(document); !built)
    return Status::Fail("the layers' output pictures cannot be made: " + built.message());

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
  // Either layer may be missing. A null pointer then means no job, no flag in the header and no
  // entry in the table.
  PictureLayer* watermark = FindPictureLayer(document, kWaterMarkName);
  PictureLayer* gold = FindPictureLayer(document, kGoldName);

  // One lock from here until the streams are encoded: the workers read the pictures straight
  // from the layers' output caches while the page is composed for the thumbnail. The lock is
  // declared before the streams, so a failure waits for the workers before it unlocks.
  std::optional<MemoryLock> lock(std::in_place, *memory_);
  if (!lock->locked()) return fail("cannot lock the memory manager");
  // Index 0 is the template, 1 the mask, 2 the watermark and 3 the gold. The arrays sources, jobs,
  // encoded and picture_tags follow the same order and must be changed together.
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
  std::optional<filewrite::StreamJob> jobs[4];
  // All jobs are prepared before the first encoder starts, so a layer without a usable picture
  // fails while there is no worker to wait for.
  for (int i = 0; i < 4; ++i) {
    const StreamSource& source = sources[i];
    if (source.layer == nullptr) continue;
    auto job =
        LayerStreamJob(*lock, *source.layer, source.part, source.role, pw, ph, printer_, paper_);
    if (!job) return fail(job.error());
    job->gold = source.role == PictureRole::kGold;
    job->filter = image_filter_.get();
    job->quality = quality_;
    jobs[i] = std::move(*job);
  }
  // The level streams start first: when their layers are to be freed, the page waits for them.
  for (int i : {2, 3, 0, 1})
    if (jobs[i]) streams[i].emplace(std::move(*jobs[i]));
  std::optional<Result<std::vector<uint8_t>>> encoded[4];  // streams taken before the page
  if (free_level_layers_) {
    PictureLayer* const levels[] = {watermark, gold};
    for (int i : {2, 3}) {
      if (!streams[i]) continue;
      // Take gives the finished stream and the reset ends the job that was reading the layer; only
      // then may the layer's pixels be released. A failed encode is not looked at here but carried
      // along to the Picture call below.
      encoded[i].emplace(streams[i]->Take());
      streams[i].reset();
      // A null layer has no job and so no stream, which means levels[i - 2] cannot be null here.
      levels[i - 2]->images().ReleaseParts(*lock);
    }
  }
  RasterImage page;
  if (Status composed = ComposeCachedSavePage(document, *lock, &page); !composed)
    return fail("the page cannot be composed: " + composed.message());
  auto thumbnail = MakeThumbnail(scaler_.get(), page);
  if (!thumbnail) return fail(thumbnail.error());
  if (watermark != nullptr && !DrawWatermarkMark(thumbnail->image()))
    return fail("the watermark mark cannot be drawn");

  // The vectors run in parallel: element k of groups, stored, previews and page_rects belongs to
  // the same frame.
  FrameLayout layout;
  layout.stored_width = StoredTemplateWidth(pw, ph, printer_, paper_);
  std::vector<Rect> page_rects;
  // The box is asked for with the shorter side first, as for a portrait page. That is why frames
  // on a landscape page are turned before PreviewRect sees them.
  const PreviewBox preview = PreviewBoxFor(printer_, paper_, std::min(pw, ph), std::max(pw, ph));
  for (const DocumentFrame& f : frames) {
    page_rects.push_back(f.page);
    layout.groups.push_back(int32_t(f.frame->group()));
    // The highest group in use, not the number of groups used: frames in groups 1 and 3 give 3.
    layout.group_count = std::max(layout.group_count, int(f.frame->group()));
    layout.stored.push_back(StoredFrameRect(f.page, pw, ph, printer_, paper_));
    const Rect portrait = landscape ? TurnRectCounterClockwise(f.page, pw) : f.page;
    layout.previews.push_back(PreviewRect(preview, portrait));
  }
  FitGroups(layout, page_rects, GroupBoxFor(printer_),
            [&](const Rect& r) { return IsHigh(r) && (landscape || printer_ != kPrinterKxR900); });

  // The reader expects a watermark or gold entry exactly when its flag is set, so the flags follow
  // the same null tests that decide on the streams.
  const uint16_t flags =
      uint16_t((watermark != nullptr ? kFlagWatermark : 0) | (gold != nullptr ? kFlagGold : 0));
  BlockWriter out(*output_, quality_);
  if (Status s = out.Header(flags, int(frames.size()), layout.group_count); !s)
    return fail(s.message());
  if (Status s = out.Thumbnail(thumbnail->image()); !s) return fail(s.message());
  const uint16_t picture_tags[] = {tags::kTemplate, tags::kMask, tags::kWatermark, tags::kGold};
  for (int i = 0; i < 4; ++i) {
    // A stream taken early is written from encoded, the others from their PendingStream. The file
    // keeps the order of picture_tags, whatever order the encoders were started in.
    if (encoded[i]) {
      if (Status s = out.Picture(picture_tags[i], *encoded[i]); !s) return fail(s.message());
    } else if (streams[i]) {
      if (Status s = out.Picture(picture_tags[i], *streams[i]); !s) return fail(s.message());
    }
  }
  // The streams end before the lock does, because their workers read the cached pixels under it.
  // The lock itself must be gone before WriteFrameSection, since crop takes one of its own.
  for (std::optional<PendingStream>& stream : streams) stream.reset();
  lock.reset();

  // The crops come from the template layer's own pictures, whose origin is the layer's corner.
  auto crop = [&](bool mask) -> Result<PlainPicture> {
    // The crop shows the first frame of the list at the size fitted for its group. Groups count
    // from 1 and fits from 0.
    const int group = layout.groups[0];
    const GroupFit& fit = *layout.fits[size_t(group - 1)];
    const Rect& r = page_rects[0];
    const Rect& at = templ->page_rect();
    // Turns page coordinates into layer coordinates: a frame edge at 300 on a layer whose left is
    // -50 becomes 350. The subtraction is done in 64 bits and clamped, so extreme values do not
    // overflow.
    auto x = [&](int32_t v) { return ClampToInt32(int64_t(v) - at.left); };
    auto y = [&](int32_t v) { return ClampToInt32(int64_t(v) - at.top); };
    const Rect in_source{x(r.left), y(r.top), x(r.right), y(r.bottom)};
    MemoryLock crop_lock(*memory_);
    if (!crop_lock) return Status::Fail("cannot lock the memory manager");
    // The source points into the cache block, so crop_lock has to last until CutFrameCrop has made
    // its own picture.
    std::optional<RasterImage> source =
        mask ? templ->images().CachedMask(crop_lock) : templ->images().CachedPicture(crop_lock);
    if (!source) return Status::Fail("the Template layer has no cached picture");
    return CutFrameCrop(scaler_.get(), *source, in_source,
                        CropTurn(landscape, printer_, paper_, IsHigh(r)), fit.width, fit.height);
  };
  if (Status s = WriteFrameSection(out, layout, crop); !s) return fail(s.message());
  // The composed pictures are the unturned canvases; they are laid only when asked for.
  composed_template_.Reset();
  // Canvases of an earlier write are freed now, so if the later laying fails the result is empty
  // and not out of date.
  composed_mask_.Reset();
  composed_pending_ = true;
  // Set last, because CommitFile and TakeWrittenFile discard a file that does not have it.
  write_complete_ = true;
  return Status::Ok();
}

// Reads the document, printer and paper as they are at the time of the call, not as they were
// during the write. The result matches the written file only while those and the Template layer's
// caches are unchanged.
Result<ComposedPictures> TemplateFile::LayComposedFromCaches() const {
  const PictureLayer* templ =
      document_ != nullptr ? FindPictureLayer(*document_, kTemplateName) : nullptr;
  if (memory_ == nullptr || templ == nullptr) return Status::Fail("no Template picture layer");
  const PageSize size = document_->GetPageSize();
  // Held for the whole loop, as each part is read from the cache while StorePicture lays it.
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
  // Cleared before the attempt, so a failed laying is not tried again. The composed pictures then
  // stay empty, and no failure is reported.
  composed_pending_ = false;
  auto laid = LayComposedFromCaches();
  if (!laid) return;
  composed_template_ = std::move(laid->template_picture);
  composed_mask_ = std::move(laid->mask);
}

void TemplateFile::DropComposedPictures() {
  // With the flag cleared, CloseFile has nothing to lay and the cost of both canvases is saved.
  composed_pending_ = false;
  composed_template_.Reset();
  composed_mask_.Reset();
}

// The same forward pass as WriteDocument, for pictures that need neither turning nor placing. The
// arguments are checked before the template is touched; once BlendOverWhite has run,
// template_picture stays changed even if a later step fails.
Status TemplateFile::WriteConverted(RasterImage& template_picture, const RasterImage& mask,
                                    const RasterImage* watermark, const RasterImage* gold,
                                    std::span<const FrameRecord> frames, int group_count) {
  if (!writing()) return Status::Fail("no file is open for writing");
  if (!template_picture.HasPixels() || !mask.HasPixels())
    return Status::Fail("no template or mask");
  if (frames.empty() || frames.size() > size_t(kMaxFrames))
    return Status::Fail("frame count " + std::to_string(frames.size()) + " is not 1-255");
  const int frame_count = int(frames.size());
  // The cast turns a negative count into a very large one, which is refused as well.
  if (!IsPhotoGroup(uint32_t(group_count)))
    return Status::Fail("group count " + std::to_string(group_count) + " is not 1-4");
  for (const RasterImage* level : {watermark, gold})
    if (level != nullptr && (!level->HasPixels() || level->bits != 8))
      return Status::Fail("a watermark or gold picture that is not 8-bit");
  for (int k = 0; k < frame_count; ++k) {
    const FrameRecord& f = frames[size_t(k)];
    // The same EvenRect goes into layout.stored below, so the rectangle checked is the one that
    // gets written.
    if (Status s = CheckStoredFrame(k + 1, EvenRect(Rect{f.left, f.top, f.right, f.bottom}),
                                    template_picture.width, template_picture.height);
        !s)
      return s;
  }
  // Has to come before the thumbnail, the streams and the crop, which all read the blended
  // template.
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
    // Only the stored rectangle is made even; the preview and the group fit use the frame as it
    // was given.
    layout.stored.push_back(EvenRect(r));
    layout.previews.push_back(PreviewRect(preview, r));
  }
  FitGroups(layout, rects, kConvertedGroupBox, [](const Rect&) { return false; });

  const uint16_t flags =
      uint16_t((watermark != nullptr ? kFlagWatermark : 0) | (gold != nullptr ? kFlagGold : 0));
  // Nothing is turned: the pictures are in stored form already.
  std::optional<PendingStream> streams[4];
  // The same order as picture_tags below, and index 3, the gold, sets the job's gold flag. A null
  // entry gets no stream.
  const RasterImage* pictures[] = {&template_picture, &mask, watermark, gold};
  for (int i = 0; i < 4; ++i) {
    if (pictures[i] == nullptr) continue;
    const RasterImage& p = *pictures[i];
    // The canvas has the picture's own size and the picture covers all of it, so nothing is
    // shifted or cut. The workers read the caller's pixels, which must not change until the
    // streams have ended.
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

  // A stored template wider than high has its crop turned: 1200 x 900 is turned, 900 x 1200 and
  // 900 x 900 are not.
  const QuarterTurn turn = template_picture.height < template_picture.width
                               ? QuarterTurn::kCounterClockwise
                               : QuarterTurn::kNone;
  auto crop = [&](bool use_mask) -> Result<PlainPicture> {
    // The first frame again stands for the whole file, at the size fitted for its group.
    const GroupFit& fit = *layout.fits[size_t(layout.groups[0] - 1)];
    return CutFrameCrop(scaler_.get(), use_mask ? mask : template_picture, rects[0], turn,
                        fit.width, fit.height);
  };
  if (Status s = WriteFrameSection(out, layout, crop); !s) return fail(s.message());
  write_complete_ = true;
  return Status::Ok();
}

// Composes the page and then lays the Template layer's picture and mask on unturned white canvases
// of the page's size. Of the composed page only the width and height are used; its pixels are not
// kept.
Status TemplateFile::ComposePageOutput() {
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  if (document_ == nullptr) return Status::Fail("no document");
  std::optional<MemoryLock> lock(std::in_place, *memory_);
  if (!lock->locked()) return Status::Fail("cannot lock the memory manager");
  RasterImage page;
  if (Status composed = ComposeSavePage(*document_, lock, &page); !composed)
    return Status::Fail("the page cannot be composed: " + composed.message());
  const PictureLayer* templ = FindPictureLayer(*document_, kTemplateName);
  if (templ == nullptr) return Status::Fail("no Template picture layer");
  std::optional<RasterImage> picture = templ->images().CachedPicture(*lock);
  std::optional<RasterImage> mask = templ->images().CachedMask(*lock);
  if (!picture || !mask) return Status::Fail("the Template layer has no cached picture and mask");
  const Rect& at = templ->page_rect();
  // Both canvases are made in locals first, so a failure in either leaves the composed pictures of
  // an earlier call as they were.
  auto composed = LayOnWhiteCanvas(*picture, at, page.width, page.height);
  if (!composed) return composed.failure();
  auto composed_mask = LayOnWhiteCanvas(*mask, at, page.width, page.height);
  if (!composed_mask) return composed_mask.failure();
  composed_template_ = std::move(*composed);
  composed_mask_ = std::move(*composed_mask);
  // Otherwise the next MakePendingComposed, for example in CloseFile, would replace these canvases
  // with stored-form ones.
  composed_pending_ = false;
  return Status::Ok();
}

ComposedPictures TemplateFile::ReleaseComposedPictures() {
  MakePendingComposed();
  ComposedPictures taken{std::move(composed_template_), std::move(composed_mask_)};
  // Makes both members definitely empty after the move, so a second call hands over empty
  // pictures.
  composed_template_.Reset();
  composed_mask_.Reset();
  return taken;
}

// Being const, it cannot keep what it lays: while the pictures are pending, each call lays both
// canvases again.
Result<ComposedPictures> TemplateFile::TakeComposedPictures() const {
  if (composed_pending_) {
    // Laid now, from the caches the write read; the copies are made from these.
    auto laid = LayComposedFromCaches();
    if (!laid) return laid.failure();
    return CopiesOf(laid->template_picture, laid->mask);
  }
  return CopiesOf(composed_template_, composed_mask_);
}

// An empty source gives an empty copy and no failure; an empty copy of a source that has pixels
// means the allocation failed.
Result<ComposedPictures> TemplateFile::CopiesOf(const PlainPicture& picture,
                                                const PlainPicture& mask) {
  ComposedPictures copies;
  if (!picture.empty()) {
    copies.template_picture = PlainPicture::CopyOf(picture.image());
    if (copies.template_picture.empty()) return OutOfMemory("a copy of the template");
  }
  if (mask.empty()) return copies;
  // The page-layout export turns the mask into 24-bit grey in place, so its block gets the
  // template's size: rows at the template's stride leave each row room for three bytes a pixel.
  const RasterImage& m = mask.image();
  // With a 24-bit template 1000 pixels wide the template's stride is at least 3000, so each mask
  // row gets that much although its own pixels take 1000 bytes.
  const int32_t stride = picture.empty() ? m.stride : std::max(m.stride, picture.image().stride);
  copies.mask = PlainPicture::CreateWithStride(m.width, m.height, 8, stride);
  if (copies.mask.empty()) return OutOfMemory("a copy of the mask");
  // Copied row by row because the two strides can differ. Only the pixels are copied, not the rest
  // of the row.
  for (int32_t y = 0; y < m.height; ++y) std::memcpy(copies.mask.Row(y), m.Row(y), size_t(m.width));
  return copies;
}

}  // namespace lumo
