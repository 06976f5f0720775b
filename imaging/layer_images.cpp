// The layer's stored pictures: ownership, sizes, display copies, quarter turns and snapshots.
#include "imaging/layer_images.h"

#include "imaging/compositing.h"
#include "imaging/rotation.h"
#include "platform/qk_scaler_kernels.h"

namespace lumo {

// `memory` may be null; Store then refuses managed pictures, while plain ones still work. A scaler
// that failed to load is reported by ScalePicture when it is first needed.
LayerImages::LayerImages(MemoryManager* memory, const LayerGeometry& geometry)
    : memory_(memory),
      geometry_(geometry),
      scaler_(LoadComponent<ScalerObject>(kScalerLibrary)),
      reader_(LoadComponent<PictureReaderObject>(kPictureReaderLibrary)) {}

// The blocks are flushed here and freed as the members go.
LayerImages::~LayerImages() {
  if (memory_ == nullptr) return;
  for (const ManagedBlock* block :
       {&parts_[kPicture].managed, &parts_[kMask].managed, &output_cache_}) {
    if (*block) memory_->Flush(block->get());
  }
}

void LayerImages::FreeOutputCache() {
  // The block and its description go together, so the state never describes a block that has been
  // freed.
  output_cache_.reset();
  cache_ = CacheState();
}

// The managed blocks are freed through the caller's lock first; Release then clears the remaining
// copies of each part.
void LayerImages::ReleaseParts(MemoryLock& lock) {
  for (ManagedBlock* block : {&parts_[kPicture].managed, &parts_[kMask].managed, &output_cache_})
    lock.Free(*block);
  Release(parts_[kPicture]);
  Release(parts_[kMask]);
}

// The cache holds the old content; keeping it would let a save reuse it.
void LayerImages::Release(Part& part) {
  part.managed.reset();
  part.plain.Reset();
  part.early_reduced.Reset();
  part.early_display.Reset();
  part.display.Reset();
  FreeOutputCache();
}

Status LayerImages::Orient(PlainPicture& picture) const {
  return OrientBy(picture, geometry_.rotation);
}

Status LayerImages::OrientBy(PlainPicture& picture, uint8_t rotation) {
  if (rotation == 0) return Status::Ok();
  // The turn goes into a separate picture, so a failure leaves the original as it was.
  PlainPicture turned;
  if (Status rotated = RotateBy(picture.image(), QuarterTurn(rotation), turned); !rotated)
    return rotated;
  picture = std::move(turned);
  return Status::Ok();
}

namespace {

Failure NoRoomFor(int32_t width, int32_t height, int bits) {
  return OutOfMemory("a " + std::to_string(width) + " x " + std::to_string(height) +
                     " picture of " + std::to_string(bits) + " bits");
}

}  // namespace

Status LayerImages::Store(Part& part, int32_t width, int32_t height, int bits, bool plain,
                          const std::function<Status(const RasterImage&)>& fill) {
  // A plain picture is turned before it is stored, while a managed one keeps its loaded
  // orientation and is turned only in its copies. Either way the part is assigned last, so a
  // failed fill leaves the old content. Clearing the other form and asking for new display copies
  // is left to the caller.
  if (plain) {
    PlainPicture picture = PlainPicture::Create(width, height, bits);
    if (!picture) return NoRoomFor(width, height, bits);
    if (Status filled = fill(picture.image()); !filled) return filled;
    if (Status turned = Orient(picture); !turned) return turned;
    part.plain = std::move(picture);
    return Status::Ok();
  }
  if (memory_ == nullptr) return Status::Fail("no memory manager");
  ManagedBlock block = CreateManagedPicture(*memory_, width, height, bits);
  if (!block) return NoRoomFor(width, height, bits);
  // Starts as a failure, so a block that cannot be mapped is reported without a separate branch.
  Status filled = Status::Fail("the managed picture cannot be mapped");
  {
    MappedPicture mapped(*memory_, block.get());
    if (mapped) filled = fill(mapped.image());
  }  // unmapped before a free, so the flush finds the block
  if (!filled) return filled;
  part.managed = std::move(block);
  return Status::Ok();
}

// The managed picture is asked first, because `plain` may then hold only its reduced copy. An odd
// rotation swaps the sides: 800 x 600 stored with rotation 1 is reported as 600 x 800. A plain
// picture was already turned in Store.
std::optional<std::pair<int32_t, int32_t>> LayerImages::PartSize(const Part& part) const {
  if (part.managed) {
    if (memory_ == nullptr) return std::nullopt;
    MappedPicture mapped(*memory_, part.managed.get());
    if (!mapped) return std::nullopt;
    const RasterImage& image = mapped.image();
    // Managed pictures keep their loaded orientation.
    if (geometry_.rotation & 1) return std::pair(image.height, image.width);
    return std::pair(image.width, image.height);
  }
  if (part.plain.empty()) return std::nullopt;
  return std::pair(part.plain.image().width, part.plain.image().height);
}

std::optional<std::pair<int32_t, int32_t>> LayerImages::PictureSize() const {
  return PartSize(parts_[kPicture]);
}

std::optional<std::pair<int32_t, int32_t>> LayerImages::MaskSize() const {
  return PartSize(parts_[kMask]);
}

int LayerImages::ContentFlags() const {
  return (parts_[kPicture].present() ? kHasPicture : 0) | (parts_[kMask].present() ? kHasMask : 0);
}

// Large pictures are never scaled for the screen at full size: a copy inside 1024 x 1024 that
// keeps the aspect ratio stands in for them.
std::pair<int32_t, int32_t> LayerImages::ReducedSize(int32_t width, int32_t height) {
  // 4000 x 3000 gives 1024 x 768, and 3000 x 4000 gives 768 x 1024. A square takes the second
  // branch and gives 1024 x 1024. Fractions are cut off.
  if (width > height) return {1024, int32_t(height * (1024.0 / width))};
  return {int32_t(width * (1024.0 / height)), 1024};
}

bool LayerImages::MakeReducedCopy(Part& part, uint8_t rotation) {
  // Taken out before any check, so an early copy is used at most once and is dropped even when
  // this returns at once.
  PlainPicture reduced = std::move(part.early_reduced);
  // A filled `plain` is either the picture itself or a reduced copy made before, and neither may
  // be replaced here.
  if (!part.plain.empty() || !part.managed || memory_ == nullptr) return false;
  const bool early = !reduced.empty();
  // An early copy saves mapping the managed picture and scaling it down from full size.
  if (!early) {
    MappedPicture mapped(*memory_, part.managed.get());
    if (!mapped) return false;
    const RasterImage& full = mapped.image();
    if (full.width <= 0 || full.height <= 0) return false;
    const auto [width, height] = ReducedSize(full.width, full.height);
    reduced = PlainPicture::Create(width, height, full.bits);
    if (reduced && !ScalePicture(scaler_.get(), &full, reduced.get()).ok()) reduced.Reset();
  }
  if (!reduced || !OrientBy(reduced, rotation)) return false;
  part.plain = std::move(reduced);
  // True only if the early copy was used unturned, the one case where the early display copy still
  // matches it.
  return early && rotation == 0;
}

void LayerImages::MakeDisplayCopy(Part& part, const Rect& view, PlainPicture* early) {
  // Dropped first, so a failure below leaves no display copy instead of an outdated one.
  part.display.Reset();
  if (part.plain.empty()) return;
  // Measured in 64 bits so that the range can be checked before narrowing to int32_t.
  int64_t width = Width64(view), height = Height64(view);
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return;
  // Usable only at exactly the size of the view; otherwise the copy is scaled from `plain` below.
  if (early != nullptr && *early && early->image().width == width &&
      early->image().height == height) {
    part.display = std::move(*early);
    return;
  }
  PlainPicture display =
      PlainPicture::Create(int32_t(width), int32_t(height), part.plain.image().bits);
  if (display && ScalePicture(scaler_.get(), part.plain.get(), display.get()).ok())
    part.display = std::move(display);
}

// The waiting work keeps the rotation and view size of the moment it was asked for, so the copies
// are the ones it would have made then.
void LayerImages::RebuildDisplayCopies() {
  if (!geometry_.zoom_set) return;
  reduced_pending_ = display_pending_ = true;
  pending_rotation_ = geometry_.rotation;
  pending_view_ = geometry_.view;
}

void LayerImages::RemakeDisplayCopies() {
  // Leaves reduced_pending_ and its rotation alone, so a reduced copy already waiting is still
  // made as it was asked for.
  if (!geometry_.zoom_set) return;
  display_pending_ = true;
  pending_view_ = geometry_.view;
}

// Does the work that RebuildDisplayCopies and RemakeDisplayCopies only note down. With nothing
// pending it returns at once, so it can be called before each use of the copies.
const LayerImages& LayerImages::DisplayReady() const {
  if (reduced_pending_ || display_pending_) {
    auto& self = const_cast<LayerImages&>(*this);  // never a const object: a layer owns it
    // A window waits for these copies: each shares its rows among threads.
    const scaling::MidSizeShared shared;
    for (Part& part : self.parts_) {
      // The early display copy is good only for the early reduced copy as it was made.
      PlainPicture early_display = std::move(part.early_display);
      // Comes before the display copy, which is scaled from the `plain` this call may fill.
      const bool early = reduced_pending_ && self.MakeReducedCopy(part, pending_rotation_);
      if (display_pending_)
        self.MakeDisplayCopy(part, pending_view_, early ? &early_display : nullptr);
    }
    self.reduced_pending_ = self.display_pending_ = false;
  }
  return *this;
}

void LayerImages::Turn(uint8_t previous_code, uint8_t new_code) {
  // The inner % can be negative in C++, hence the + 4: from code 3 to code 0 is -3, which becomes
  // one quarter turn.
  int code = ((int(new_code) - int(previous_code)) % 4 + 4) % 4;
  if (code == 0) return;
  DisplayReady();  // copies made before the turn are turned with it, as they always were
  for (Part& part : parts_) {
    // Managed pictures are left alone, as they keep their loaded orientation; PartSize and later
    // reduced copies apply the rotation instead.
    for (PlainPicture* picture : {&part.plain, &part.display}) {
      if (picture->empty()) continue;
      PlainPicture turned;
      // A failed turn keeps the old pixels.
      if (RotateBy(picture->image(), QuarterTurn(code), turned)) *picture = std::move(turned);
    }
  }
}

PictureSnapshot LayerImages::TakeSnapshot() const {
  PictureSnapshot snapshot;
  // Both arrays run parallel to `parts_`, so the loop relies on kPicture being 0 and kMask being
  // 1. RestoreSnapshot relies on the same order.
  ManagedBlock* handles[2] = {&snapshot.managed_picture, &snapshot.managed_mask};
  PlainPicture* copies[2] = {&snapshot.picture, &snapshot.mask};
  for (int i = 0; i < 2; ++i) {
    const Part& part = parts_[i];
    // A managed part contributes only a shared handle; its reduced copy in `plain` is left out
    // because it can be made again. A plain part has no such source and is copied.
    if (part.managed) {
      *handles[i] = part.managed.Share();
    } else if (!part.plain.empty()) {
      *copies[i] = PlainPicture::CopyOf(part.plain.image());
      // The snapshot is still returned with whatever could be kept; the flag tells the caller that
      // a part is lacking.
      if (copies[i]->empty()) snapshot.complete = false;
    }
  }
  return snapshot;
}

void LayerImages::RestoreSnapshot(const PictureSnapshot& snapshot) {
  const ManagedBlock* handles[2] = {&snapshot.managed_picture, &snapshot.managed_mask};
  const PlainPicture* copies[2] = {&snapshot.picture, &snapshot.mask};
  for (int i = 0; i < 2; ++i) {
    Part& part = parts_[i];
    // Both parts are emptied even if the snapshot has nothing for them, so the result matches the
    // moment it was taken. This also drops the output cache.
    Release(part);
    if (*handles[i] && memory_ != nullptr) {
      part.managed = handles[i]->Share();
    } else if (!copies[i]->empty()) {
      part.plain = PlainPicture::CopyOf(copies[i]->image());
    }
  }
  // Only marks the copies as wanted, with the current rotation and view; DisplayReady makes them.
  RebuildDisplayCopies();
}

void LayerImages::ReleaseSnapshot(PictureSnapshot& snapshot) const {
  snapshot.managed_picture.reset();
  snapshot.managed_mask.reset();
  snapshot.picture.Reset();
  snapshot.mask.Reset();
}

Status ScalePicture(ScalerObject* scaler, const RasterImage* source,
                    const RasterImage* destination) {
  if (scaler == nullptr)
    return Status::Fail(StatusCode::kMissingComponent,
                        std::string("the scaler ") + kScalerLibrary + " is missing");
  if (source == nullptr || destination == nullptr || !source->HasPixels() ||
      !destination->HasPixels())
    return Status::Fail("a picture without pixels cannot be scaled");
  // The scaler is never asked to convert: both pictures must have the same depth, 8 or 24 bits.
  if (source->bits != destination->bits || (source->bits != 8 && source->bits != 24))
    return Status::Fail("a picture of " + std::to_string(source->bits) +
                        " bits cannot be scaled into one of " + std::to_string(destination->bits));
  int32_t width = 0, height = 0;
  const std::string size =
      std::to_string(destination->width) + " x " + std::to_string(destination->height);
  // Prepare receives the target size and must succeed before Resample touches any pixels.
  if (!scaler->Prepare(destination->width, destination->height, 0.0f, &width, &height))
    return Status::Fail("the scaler cannot make a picture of " + size);
  if (!scaler->Resample(*source, *destination))
    return Status::Fail("the scaler cannot scale the picture to " + size);
  return Status::Ok();
}

}  // namespace lumo
