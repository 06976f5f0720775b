#pragma once
// The pictures of one picture layer at their three sizes (as loaded, display size, output size),
// with the loaders, the quarter turns, the output cache and the compositing that use them.
// The layer (document/) owns one LayerImages and the geometry it reads.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "imaging/raster_image.h"
#include "imaging/rotation.h"
#include "imaging/view_render.h"
#include "platform/library.h"
#include "platform/memory_manager.h"
#include "platform/qk_picture_reader.h"
#include "platform/qk_scaler.h"
#include "platform/result.h"

namespace lumo {

class PictureDecoder;

// The layer's geometry that the picture work reads; owned and kept in step by the layer.
struct LayerGeometry {
  Rect page;
  Rect view;
  Rect outline;
  double zoom = 0.0;
  bool zoom_set = false;
  uint8_t rotation = 0;  // RotationCode: clockwise quarter turns, 0-3
};

// The pictures an undo snapshot keeps: references on managed blocks, copies of plain pictures.
struct PictureSnapshot {
  ManagedBlock managed_picture;
  ManagedBlock managed_mask;
  PlainPicture picture;
  PlainPicture mask;
  // False when a plain copy could not be made; such a snapshot should not be recorded.
  bool complete = true;
};

// One of the two parts of a picture layer.
enum class LayerPart { kPicture, kMask };

// The parts a layer has loaded, as bits of ContentFlags (and the layer's LoadedState).
inline constexpr int kHasPicture = 1;
inline constexpr int kHasMask = 2;

class LayerImages {
 public:
  // Loads the layer's own scaler and picture reader objects; either may be missing.
  LayerImages(MemoryManager* memory, const LayerGeometry& geometry);
  ~LayerImages();
  LayerImages(const LayerImages&) = delete;
  LayerImages& operator=(const LayerImages&) = delete;

  MemoryManager* memory() const { return memory_; }

  // Loaders. Each releases what it replaces and ends, on success or failure, by rebuilding the
  // display copies. Replacing a picture also drops the output cache. A new plain picture is
  // stored turned to the current rotation, like every plain picture of the layer. The template
  // and mask loaders fail with StatusCode::kMissingComponent when the picture reader is missing.
  Status LoadTemplatePicture(const std::string& path);
  Status LoadMaskPicture(const std::string& path);
  // The result is the picture's when both are given.
  Status SetLayerPictures(const RasterImage* picture, const RasterImage* mask);
  Status LoadWatermark(const std::string& path, int32_t width, int32_t height);
  Status SetWatermark(const RasterImage& source);
  Status LoadGold(const std::string& path);
  Status SetGold(const RasterImage& source);

  // Reduced copy when needed, then display copies at the view size; only with zoom set. The work
  // waits until a display copy is first wanted (drawing, a turn, the accessors), so a document
  // that is never shown, as in the command-line tool, never scales for the screen.
  void RebuildDisplayCopies();
  // Display copies at the view size from the existing plain pictures (no new reduced copy).
  void RemakeDisplayCopies();
  // The picture work of a rotation change: turns the plain and display pictures in place.
  void Turn(uint8_t previous_code, uint8_t new_code);

  // Sizes as displayed (managed pictures report width and height exchanged for odd rotation).
  // A managed picture is mapped for this: call without holding the memory manager's lock.
  std::optional<std::pair<int32_t, int32_t>> PictureSize() const;
  std::optional<std::pair<int32_t, int32_t>> MaskSize() const;
  // kHasPicture (plain or managed) and kHasMask.
  int ContentFlags() const;

  // Output-size copy of the picture or the mask, turned to the rotation; for the compositing
  // without a cache and for tests. `lock` must be held when the part is managed.
  PlainPicture OutputCopy(LayerPart which, MemoryLock* lock) const;
  // A part already at output size that needs no turn is not copied: the cache reads it where it
  // lies. The block holds the other parts; it is 0 when every part is read in place.
  Status BuildOutputCache();
  uint32_t output_cache() const { return output_cache_.get(); }
  // Frees both parts, their copies and the output cache while `lock` is held, for a writer done
  // with the layer of a document that is closed after the write. Blocks an undo snapshot shares
  // stay with it.
  void ReleaseParts(MemoryLock& lock);
  bool HasOutputCache() const { return cache_.built; }
  // The part at output size, its pixels in the cache block or in the part itself; valid while
  // `lock` is held.
  std::optional<RasterImage> CachedPicture(MemoryLock& lock) const;
  std::optional<RasterImage> CachedMask(MemoryLock& lock) const;

  // Lays the display copies over a 24-bit view picture by the layer's visibility bits.
  // With a region, only the region's pixels are drawn (the same pixels a whole drawing gives).
  Status DrawLayerOnView(const RasterImage& view, uint8_t visibility,
                         const ViewRegion* region = nullptr) const;
  // What DrawLayerOnView lays over the view, for drawing it elsewhere (another thread may draw
  // it while the layer stays unchanged). Nothing when the layer cannot be drawn or shows nothing.
  std::optional<ViewLayer> ViewPartsOf(uint8_t visibility) const;
  // Lays the output-size pair over a 24-bit page, from the cache when there is one. `lock` is the
  // caller's held lock (blocks used are flushed when the caller releases it), or null.
  Status ComposeLayerOnPage(const RasterImage& page, MemoryLock* lock);
  // The picture alone over a 24-bit page, or the mask alone over an 8-bit page.
  Status ComposePictureOnPage(const RasterImage& page, MemoryLock* lock);
  Status ComposeMaskOnPage(const RasterImage& page, MemoryLock* lock);

  // Undo snapshots. Restore after the layer's geometry has been put back: the display copies are
  // rebuilt at the restored view size and rotation.
  PictureSnapshot TakeSnapshot() const;
  void RestoreSnapshot(const PictureSnapshot& snapshot);
  void ReleaseSnapshot(PictureSnapshot& snapshot) const;

  // Read access for the file writer, the renderer and tests.
  uint32_t managed_picture() const { return parts_[kPicture].managed.get(); }
  uint32_t managed_mask() const { return parts_[kMask].managed.get(); }
  const PlainPicture& picture() const { return DisplayReady().parts_[kPicture].plain; }
  const PlainPicture& mask() const { return DisplayReady().parts_[kMask].plain; }
  const PlainPicture& display_picture() const { return DisplayReady().parts_[kPicture].display; }
  const PlainPicture& display_mask() const { return DisplayReady().parts_[kMask].display; }
  ScalerObject* scaler() const { return scaler_.get(); }

 private:
  // One stored part (picture or mask) at its sizes.
  struct Part {
    ManagedBlock managed;  // full size, loaded orientation
    PlainPicture plain;    // full size when small, else the reduced copy; turned
    PlainPicture display;  // view size
    // The copies made while the managed picture was decoded: the reduced copy, not yet turned,
    // and the display copy made from it for the view of that moment. The next display work takes
    // them instead of reading the picture again.
    PlainPicture early_reduced;
    PlainPicture early_display;
    bool present() const { return managed || !plain.empty(); }
  };
  enum { kPicture = 0, kMask = 1 };

  void Release(Part& part);
  void FreeOutputCache();
  // Makes a w x h picture in the storage `plain` asks for and lets fill() write it (a managed
  // one under one lock). The part keeps it only when fill() succeeds.
  Status Store(Part& part, int32_t width, int32_t height, int bits, bool plain,
               const std::function<Status(const RasterImage&)>& fill);
  Status DecodeInto(Part& part, const std::string& path, int bits);
  // Decodes into `d` while another thread makes the part's early copies from the rows already
  // decoded; a copy that cannot be made so is left empty.
  Status DecodeReducing(PictureDecoder& decoder, const RasterImage& d, Part& early);
  // The size of the reduced copy of a width x height picture.
  static std::pair<int32_t, int32_t> ReducedSize(int32_t width, int32_t height);
  // Replaces the pair with the watermark or gold pair of width x height, tiled from the source,
  // and rebuilds the display copies.
  enum class LevelPair { kWatermark, kGold };
  Status SetLevelPair(const RasterImage* source, int32_t width, int32_t height, LevelPair pair);
  // Turns a new plain picture by the current rotation.
  Status Orient(PlainPicture& picture) const;
  std::optional<std::pair<int32_t, int32_t>> PartSize(const Part& part) const;
  // True when the reduced copy is the early one, unturned.
  bool MakeReducedCopy(Part& part, uint8_t rotation);
  // Takes `early` when it has the view's size.
  void MakeDisplayCopy(Part& part, const Rect& view, PlainPicture* early = nullptr);
  static Status OrientBy(PlainPicture& picture, uint8_t rotation);
  // Does the display work that RebuildDisplayCopies and RemakeDisplayCopies left waiting. The
  // copies are a cache of the parts, so it runs from const readers too.
  const LayerImages& DisplayReady() const;
  std::optional<RasterImage> Source(const Part& part, MemoryLock* lock) const;
  // A part's output-size header (pixels unset) and the turn its copy still needs.
  struct OutputShape {
    RasterImage header;
    QuarterTurn turn = QuarterTurn::kNone;
  };
  std::optional<OutputShape> OutputShapeOf(const Part& part, const RasterImage& source) const;
  Status FillOutput(const OutputShape& shape, const RasterImage& source,
                    const RasterImage& destination) const;
  // OutputCopy with the reason it fails.
  Status OutputCopyOf(LayerPart which, MemoryLock* lock, PlainPicture& copy) const;
  // A part read in place needs `lock` only when it is managed.
  std::optional<RasterImage> CachedPart(MemoryLock* lock, int which) const;
  // `wanted_parts`: kHasPicture, kHasMask or both.
  Status Compose(const RasterImage& page, MemoryLock* lock, int wanted_parts);

  MemoryManager* memory_;
  const LayerGeometry& geometry_;
  LibraryObjectPtr<ScalerObject> scaler_;
  LibraryObjectPtr<PictureReaderObject> reader_;
  Part parts_[2];
  bool reduced_pending_ = false;
  bool display_pending_ = false;
  uint8_t pending_rotation_ = 0;
  Rect pending_view_;
  // What the cache was built for: the parts, rotation and page size, and which parts it reads
  // in place.
  struct CacheState {
    bool built = false;
    uint8_t flags = 0;
    uint8_t rotation = 0;
    int64_t width = 0;
    int64_t height = 0;
    bool in_place[2] = {false, false};
  };
  ManagedBlock output_cache_;
  CacheState cache_;
};

// Resamples source into the caller-prepared destination through the scaler (angle 0).
Status ScalePicture(ScalerObject* scaler, const RasterImage* source,
                    const RasterImage* destination);

}  // namespace lumo
