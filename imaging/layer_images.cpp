// Temporary bodies so the document model links while the picture work is written.
#include "imaging/layer_images.h"

namespace lumo {

LayerImages::LayerImages(MemoryManager* memory, const LayerGeometry& geometry)
    : memory_(memory), geometry_(geometry) {}
LayerImages::~LayerImages() {}
bool LayerImages::LoadTemplatePicture(const std::string&, const MessageSink&) { return false; }
bool LayerImages::LoadMaskPicture(const std::string&, const MessageSink&) { return false; }
bool LayerImages::SetLayerPictures(const RasterImage*, const RasterImage*) { return false; }
bool LayerImages::LoadWatermark(const std::string&, int32_t, int32_t) { return false; }
bool LayerImages::SetWatermark(const RasterImage&) { return false; }
bool LayerImages::LoadGold(const std::string&) { return false; }
bool LayerImages::SetGold(const RasterImage&) { return false; }
void LayerImages::RebuildDisplayCopies() {}
void LayerImages::RemakeDisplayCopies() {}
void LayerImages::Turn(uint8_t, uint8_t) {}
std::optional<std::pair<int32_t, int32_t>> LayerImages::PictureSize() const { return std::nullopt; }
std::optional<std::pair<int32_t, int32_t>> LayerImages::MaskSize() const { return std::nullopt; }
int LayerImages::ContentFlags() const { return 0; }
bool LayerImages::BuildOutputCache() { return false; }
std::optional<RasterImage> LayerImages::CachedPicture(MemoryLock&) const { return std::nullopt; }
std::optional<RasterImage> LayerImages::CachedMask(MemoryLock&) const { return std::nullopt; }
bool LayerImages::DrawLayerOnView(const RasterImage&, uint8_t) const { return false; }
bool LayerImages::ComposeLayerOnPage(const RasterImage&, MemoryLock*) { return false; }
bool LayerImages::ComposePictureOnPage(const RasterImage&, MemoryLock*) { return false; }
bool LayerImages::ComposeMaskOnPage(const RasterImage&, MemoryLock*) { return false; }
PictureSnapshot LayerImages::TakeSnapshot() const { return {}; }
void LayerImages::RestoreSnapshot(const PictureSnapshot&) {}
void LayerImages::ReleaseSnapshot(PictureSnapshot&) const {}
bool ScalePicture(ScalerObject*, const RasterImage*, const RasterImage*) { return false; }

}  // namespace lumo
