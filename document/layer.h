#pragma once
// The two kinds of layer of a template document: a picture layer (main picture and mask) and a
// photo frame (one rectangle of a photo group). A layer keeps its page rectangle, its view
// rectangle (page x zoom) and its outline in step.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "document/photo_group.h"
#include "imaging/layer_images.h"
#include "platform/memory_manager.h"
#include "platform/raster_record.h"

namespace lumo {

class UndoHistory;
class PictureLayer;
class PhotoFrame;

enum class LayerKind : int32_t { kPicture = 1, kPhotoFrame = 2 };

inline constexpr std::size_t kLayerNameLimit = 63;
inline constexpr uint8_t kShowPicture = 1;  // picture layer visibility bits
inline constexpr uint8_t kShowMask = 2;
inline constexpr uint8_t kShowFrame = 1;  // a photo frame's visibility
inline constexpr uint8_t kMaxRotation = 3;

// Layer names that give a picture layer its role.
inline constexpr const char* kTemplateName = "Template";
inline constexpr const char* kWaterMarkName = "WaterMark";
inline constexpr const char* kGoldName = "Gold";
inline constexpr const char* kFrameName = "Shape";

// Whether a layer takes mouse editing: a locked one is passed over by the left button.
enum class LayerLock { kUnlocked, kLocked };
// Whether a layer must stay inside the view when it is moved or resized (photo frames do).
enum class Confinement { kFree, kInsideView };

class Layer {
 public:
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  virtual LayerKind kind() const = 0;
  PictureLayer* AsPicture();
  const PictureLayer* AsPicture() const;
  PhotoFrame* AsFrame();
  const PhotoFrame* AsFrame() const;

  // The view rectangle follows when a zoom is set; the outline is cleared.
  void SetPageRect(const Rect& rect);
  // Ignored without a zoom or when unchanged; the page rectangle follows, a pure move keeps the
  // page size exactly.
  void SetViewRect(const Rect& rect);
  // A zoom that is not a positive finite number is ignored.
  void SetZoom(double zoom);
  // Refuses codes above 3 (returns the current code then); returns the old code.
  uint8_t SetRotation(uint8_t code);
  void SetOutlineRect(const Rect& rect) { geometry_.outline = rect; }
  // Puts back a page and view rectangle pair as recorded, without deriving one from the other.
  void RestoreRects(const Rect& page, const Rect& view);

  const Rect& page_rect() const { return geometry_.page; }
  const Rect& view_rect() const { return geometry_.view; }
  const Rect& outline_rect() const { return geometry_.outline; }
  double zoom() const { return geometry_.zoom; }
  bool zoom_set() const { return geometry_.zoom_set; }
  uint8_t rotation() const { return geometry_.rotation; }
  const LayerGeometry& geometry() const { return geometry_; }

  uint8_t visibility() const { return visibility_; }
  // Returns the old value.
  uint8_t SetVisibility(uint8_t visibility);
  bool locked() const { return locked_; }
  void SetLocked(bool locked) { locked_ = locked; }
  bool confined() const { return confined_; }
  void SetConfined(bool confined) { confined_ = confined; }
  const std::string& name() const { return name_; }
  // Cut at 63 characters (or at an embedded terminator), as the name buffer holds.
  void SetName(std::string_view name);

  // A layer without a history records nothing.
  UndoHistory* undo_history() const { return undo_; }

 protected:
  Layer(UndoHistory* undo, uint8_t visibility, Confinement confinement)
      : visibility_(visibility), confined_(confinement == Confinement::kInsideView), undo_(undo) {}

  // Puts back fields an undo snapshot kept, without the geometry rules.
  void RestoreFields(const LayerGeometry& geometry, uint8_t visibility, bool confined, bool locked,
                     const std::string& name);

  // Picture work that follows the geometry.
  virtual void ZoomChanged() {}
  virtual void ViewResized() {}
  virtual void Turned(uint8_t /*previous*/, uint8_t /*code*/) {}

  LayerGeometry geometry_;

 private:
  uint8_t visibility_;
  bool locked_ = false;
  bool confined_;
  std::string name_;
  UndoHistory* undo_;
};

// What an undo record keeps of a picture layer: its pictures (a reference on a managed block, a
// copy of a plain one) and its fields. Gives the references back when destroyed, without needing
// the layer, which may be gone by the time the history lets go of its records.
class PictureLayerState {
 public:
  PictureLayerState() = default;
  PictureLayerState(PictureLayerState&& other) noexcept = default;
  PictureLayerState& operator=(PictureLayerState&& other) noexcept = default;
  PictureLayerState(const PictureLayerState&) = delete;
  PictureLayerState& operator=(const PictureLayerState&) = delete;

  // False when a plain copy could not be made: such a state is not worth recording.
  bool complete() const { return pictures_.complete; }
  const PictureSnapshot& pictures() const { return pictures_; }
  const LayerGeometry& geometry() const { return geometry_; }
  const std::string& name() const { return name_; }

 private:
  friend class PictureLayer;

  PictureSnapshot pictures_;
  LayerGeometry geometry_;
  uint8_t visibility_ = 0;
  bool confined_ = false;
  bool locked_ = false;
  std::string name_;
};

class PictureLayer : public Layer {
 public:
  PictureLayer(MemoryManager* memory, UndoHistory* undo);

  LayerKind kind() const override { return LayerKind::kPicture; }
  LayerImages& images() { return images_; }
  const LayerImages& images() const { return images_; }

  // Displayed sizes (exchanged for a managed picture at an odd rotation).
  std::optional<std::pair<int32_t, int32_t>> PictureSize() const { return images_.PictureSize(); }
  std::optional<std::pair<int32_t, int32_t>> MaskSize() const { return images_.MaskSize(); }
  // Bit 0: a main picture is present; bit 1: a mask is present.
  int LoadedState() const { return images_.ContentFlags(); }

  PictureLayerState TakeState() const;
  // Fields first, then the pictures, so the display copies come back at the restored size.
  void RestoreState(const PictureLayerState& state);

 protected:
  void ZoomChanged() override { images_.RebuildDisplayCopies(); }
  void ViewResized() override { images_.RemakeDisplayCopies(); }
  void Turned(uint8_t previous, uint8_t code) override { images_.Turn(previous, code); }

 private:
  LayerImages images_;
};

struct FrameColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const FrameColour&) const = default;
};

// A = red, B = green, C = blue, D = cyan; other groups black.
FrameColour GroupColour(uint32_t group);

class PhotoFrame : public Layer {
 public:
  PhotoFrame(uint32_t group, UndoHistory* undo);

  LayerKind kind() const override { return LayerKind::kPhotoFrame; }

  uint32_t group() const { return group_; }
  // Regrouping gives the frame the new group's colour (groups 1-4). Returns the old group.
  uint32_t SetGroup(uint32_t group);
  uint32_t line_width() const { return line_width_; }
  // Returns the old width.
  uint32_t SetLineWidth(uint32_t width);
  // truncate(line width x zoom), at least 1, at most the smaller side of the view rectangle;
  // 0 without a zoom.
  uint32_t view_line_width() const;
  FrameColour colour() const { return colour_; }
  void SetColour(uint8_t red, uint8_t green, uint8_t blue) { colour_ = {red, green, blue}; }

 private:
  uint32_t group_;
  uint32_t line_width_ = 1;
  FrameColour colour_;
};

}  // namespace lumo
