#pragma once
// The pictures of one picture layer at their three sizes (as loaded, display size, output size),
// with the loaders, the quarter turns, the output cache and the compositing that use them.
// The layer (document/) owns one LayerImages and the geometry it reads.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "imaging/raster_image.h"
#include "platform/library.h"
#include "platform/memory_manager.h"
#include "platform/qk_picture_reader.h"
#include "platform/qk_scaler.h"

namespace lumo {

// The layer's geometry that the picture work reads; owned and kept in step by the layer.
struct LayerGeometry {
  Rect page;
  Rect view;
  Rect outline;
  double zoom = 0.0;
  bool zoom_set = false;
  uint8_t rotation = 0;  // RotationCode: clockwise quarter turns, 0-3
};

// Shows a message box without owner (the "Without QKImgRW.dll" path).
using MessageSink = std::function<void(const std::string& text)>;

// The pictures an undo snapshot keeps: references on managed blocks, copies of plain pictures.
struct PictureSnapshot {
  uint32_t managed_picture = 0;
  uint32_t managed_mask = 0;
  PlainPicture picture;
  PlainPicture mask;
};

class LayerImages {
 public:
  // Loads the layer's own scaler and picture reader objects; either may be missing.
  LayerImages(MemoryManager* memory, const LayerGeometry& geometry);
  ~LayerImages();
  LayerImages(const LayerImages&) = delete;
  LayerImages& operator=(const LayerImages&) = delete;

  MemoryManager* memory() const { return memory_; }

  // Loaders. Each releases what it replaces and ends, on success or failure, by rebuilding the
  // display copies.
  bool LoadTemplatePicture(const std::string& path, const MessageSink& message);
  bool LoadMaskPicture(const std::string& path, const MessageSink& message);
  bool SetLayerPictures(const RasterImage* picture, const RasterImage* mask);
  bool LoadWatermark(const std::string& path, int32_t width, int32_t height);
  bool SetWatermark(const RasterImage& source);
  bool LoadGold(const std::string& path);
  bool SetGold(const RasterImage& source);

  // Reduced copy when needed, then display copies at the view size; only with zoom set.
  void RebuildDisplayCopies();
  // Display copies at the view size from the existing plain pictures (no new reduced copy).
  void RemakeDisplayCopies();
  // The picture work of a rotation change: turns the plain and display pictures in place.
  void Turn(uint8_t previous_code, uint8_t new_code);

  // Sizes as displayed (managed pictures report width and height exchanged for odd rotation).
  std::optional<std::pair<int32_t, int32_t>> PictureSize() const;
  std::optional<std::pair<int32_t, int32_t>> MaskSize() const;
  // Bit 0: has a picture (plain or managed); bit 1: has a mask.
  int ContentFlags() const;

  bool BuildOutputCache();
  bool HasOutputCache() const { return output_cache_ != 0; }
  // The part's header with pixels pointing into the cache block; valid while `lock` is held.
  std::optional<RasterImage> CachedPicture(MemoryLock& lock) const;
  std::optional<RasterImage> CachedMask(MemoryLock& lock) const;

  // Lays the display copies over a 24-bit view picture by the layer's visibility bits.
  bool DrawLayerOnView(const RasterImage& view, uint8_t visibility) const;
  // Lays the output-size pair over a 24-bit page. `lock` is the caller's lock, or null.
  bool ComposeLayerOnPage(const RasterImage& page, MemoryLock* lock);
  bool ComposePictureOnPage(const RasterImage& page, MemoryLock* lock);
  bool ComposeMaskOnPage(const RasterImage& page, MemoryLock* lock);

  // Undo snapshots.
  PictureSnapshot TakeSnapshot() const;
  void RestoreSnapshot(const PictureSnapshot& snapshot);
  void ReleaseSnapshot(PictureSnapshot& snapshot) const;

  // Read access for the file writer, the renderer and tests.
  uint32_t managed_picture() const { return managed_picture_; }
  uint32_t managed_mask() const { return managed_mask_; }
  const PlainPicture& picture() const { return picture_; }
  const PlainPicture& mask() const { return mask_; }
  const PlainPicture& display_picture() const { return display_picture_; }
  const PlainPicture& display_mask() const { return display_mask_; }
  ScalerObject* scaler() const { return scaler_.get(); }

 private:
  MemoryManager* memory_;
  const LayerGeometry& geometry_;
  LibraryObjectPtr<ScalerObject> scaler_;
  LibraryObjectPtr<PictureReaderObject> reader_;
  uint32_t managed_picture_ = 0;
  uint32_t managed_mask_ = 0;
  PlainPicture picture_;
  PlainPicture mask_;
  PlainPicture display_picture_;
  PlainPicture display_mask_;
  uint32_t output_cache_ = 0;
};

// Resamples source into the caller-prepared destination through the scaler (angle 0).
bool ScalePicture(ScalerObject* scaler, const RasterImage* source, const RasterImage* destination);

}  // namespace lumo
