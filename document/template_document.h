#pragma once
// One template being made or edited: a page of a fixed pixel size and the stack of layers on it,
// bottom (first entry) to top (last entry), with the view picture the editor shows.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "document/layer.h"
#include "document/page_size_table.h"
#include "imaging/raster_image.h"
#include "platform/memory_manager.h"
#include "platform/result.h"

namespace lumo {

class UndoHistory;
struct UndoRecord;
enum class UndoAction : int32_t;

// One place in the layer list. Its address is its identity: undo records and the Layer window
// refer to it while it moves between the list and the undo record that parks it.
class LayerEntry {
 public:
  LayerEntry(LayerKind kind, std::unique_ptr<Layer> layer)
      : kind_(kind), layer_(std::move(layer)) {}
  LayerEntry(const LayerEntry&) = delete;
  LayerEntry& operator=(const LayerEntry&) = delete;

  LayerKind kind() const { return kind_; }
  Layer* layer() const { return layer_.get(); }
  PictureLayer* picture() const { return layer_ ? layer_->AsPicture() : nullptr; }
  PhotoFrame* frame() const { return layer_ ? layer_->AsFrame() : nullptr; }
  // Neighbours in the list; null at the ends and while the entry is out of the list.
  LayerEntry* previous() const { return previous_; }
  LayerEntry* next() const { return next_; }
  // The entry that followed this one when it left the list; null when it was on top or when
  // that entry is gone (former_known() tells which).
  LayerEntry* former_next() const { return former_next_; }
  bool former_known() const { return former_known_; }
  void ForgetFormerNext() {
    former_next_ = nullptr;
    former_known_ = false;
  }

 private:
  friend class TemplateDocument;
  LayerKind kind_;
  std::unique_ptr<Layer> layer_;
  LayerEntry* previous_ = nullptr;
  LayerEntry* next_ = nullptr;
  LayerEntry* former_next_ = nullptr;
  bool former_known_ = false;
};

enum class ReplayDirection { kUndo, kRedo };

// What one undo or redo step replayed.
struct UndoReplay {
  bool replayed = false;
  LayerEntry* entry = nullptr;  // none for the whole-document action
  UndoAction action{};
};

// The placement rule of a new picture: w x h on a W x H page, covering the page with its aspect
// kept, centred, overflowing one axis; or the whole page.
enum class Placement { kCoverPage, kFillPage };
Rect PlacementRect(uint32_t page_width, uint32_t page_height, int32_t width, int32_t height,
                   Placement placement);

class TemplateDocument {
 public:
  TemplateDocument(MemoryManager* memory, PrinterModel printer);
  ~TemplateDocument();
  TemplateDocument(const TemplateDocument&) = delete;
  TemplateDocument& operator=(const TemplateDocument&) = delete;

  MemoryManager* memory() const { return memory_; }
  PrinterModel printer() const { return printer_; }
  // Set once after the document is made; a null history is ignored.
  void SetUndoHistory(UndoHistory* history);
  UndoHistory* undo_history() const { return undo_; }

  // Page and view pictures (template_document_view.cpp).
  // Makes the page block (and the view pictures when the view is on); a failure says why.
  Status SetPageSize(uint32_t width, uint32_t height);
  // A zoom that is not a positive finite number is ignored.
  void SetDisplayScale(double zoom);
  PageSize GetPageSize() const { return {page_width_, page_height_}; }
  double zoom() const { return zoom_; }
  bool view_enabled() const { return view_enabled_; }
  void MarkViewStale() {
    view_stale_ = true;
    stale_area_.reset();
  }
  // Only `area` of the view (view coordinates) changed, as when a layer moves: the next render
  // redraws that part alone, unless the whole view is stale already.
  void MarkViewStale(const Rect& area);
  bool view_stale() const { return view_stale_; }
  // The stale part when only a part is stale, else the whole view.
  bool RenderView();
  // Renders first when stale; null without a view picture.
  const RasterImage* GetViewPicture();
  // Copies a picture of exactly the background's layout into the background, then the view.
  Status SetViewBackground(const RasterImage& picture);
  const RasterImage* ViewBackground() const { return view_background_.get(); }

  // The page block: a RasterBlock header, the clean page, the working page, both white when
  // made. 0 when absent. The pixels are read through WorkingPage: the pages are written white
  // only when first wanted, so a save that never needs the clean page never touches it.
  uint32_t page_picture() const { return page_block_.get(); }
  // The working page under the caller's lock, with its pixels pointing into the block: as the
  // last user left it, or with the clean page copied over it first. When the block has no
  // address the document no longer has a page picture.
  enum class PageContent { kAsLeft, kClean };
  std::optional<RasterImage> WorkingPage(MemoryLock& lock, PageContent content);

  // The list.
  LayerEntry* first() const { return first_; }
  LayerEntry* last() const { return last_; }
  LayerEntry* selected() const { return selected_; }
  std::size_t size() const { return entries_.size(); }
  bool SelectEntry(LayerEntry* entry);
  bool IsInList(const LayerEntry* entry) const;
  LayerEntry* FindLayer(std::string_view name) const;
  int CountLayers(std::string_view name) const;

  // Sets the layer's page rectangle and zoom, inserts it below `below` (or by the rule for its
  // kind), selects it unless locked and records it as added. Null when refused; the layer is
  // then destroyed.
  LayerEntry* AddLayer(std::unique_ptr<Layer> layer, LayerKind kind, const Rect& rect,
                       LayerEntry* below);
  // A picture layer placed by the placement rule, or without one at its own page rectangle.
  // Null for a layer without pictures.
  LayerEntry* PlacePicture(std::unique_ptr<PictureLayer> layer, Placement placement,
                           LayerEntry* below);
  LayerEntry* PlacePicture(std::unique_ptr<PictureLayer> layer, LayerEntry* below);
  // The list insertion alone. A `below` that is not in the list counts as none. Never fails for
  // a non-null entry.
  LayerEntry* InsertEntry(std::unique_ptr<LayerEntry> entry, LayerEntry* below);
  // Unlinks the entry and hands it over; null when it is not in the list. Deleting it while an
  // undo history may refer to it needs UndoHistory::ForgetEntry first (RemoveEntry does that).
  std::unique_ptr<LayerEntry> TakeEntry(LayerEntry* entry);
  // Unlinks and deletes the entry with its layer. An undo history that still refers to it
  // forgets its records.
  bool RemoveEntry(LayerEntry* entry);
  // The user's deletion: parked in its deletion record when the layer has an undo history and
  // the record is kept, else deleted.
  bool DeleteLayer(LayerEntry* entry);

  // Replays of the undo history's records (template_document_undo.cpp).
  UndoReplay UndoStep();
  UndoReplay RedoStep();
  // Turns the whole page by half a turn and records it; false when there is nothing to turn.
  bool RotatePage180();

 private:
  void FreePagePictures();
  Status MakePageBlock(uint32_t width, uint32_t height);
  void MakeViewPictures();
  // At its own rectangle without a placement.
  LayerEntry* PlaceLayer(std::unique_ptr<PictureLayer> layer, std::optional<Placement> placement,
                         LayerEntry* below);
  LayerEntry* RuleBelow(const LayerEntry& entry) const;
  LayerEntry* FrameSlotAbove(const PhotoFrame& frame) const;
  void Link(LayerEntry* entry, LayerEntry* below);
  void LinkAfter(LayerEntry* entry, LayerEntry* after);
  LayerEntry* Adopt(std::unique_ptr<LayerEntry> entry);
  bool Replay(UndoRecord& record, ReplayDirection direction);
  // Takes the record's entry out of the list into the record, and back.
  void Withdraw(UndoRecord& record);
  void Restore(UndoRecord& record);
  bool TurnPage180();

  MemoryManager* memory_;
  PrinterModel printer_;
  UndoHistory* undo_ = nullptr;

  uint32_t page_width_ = 0;
  uint32_t page_height_ = 0;
  ManagedBlock page_block_;
  // Which of the page block's pages have been written white yet (a fresh block reads zero).
  enum class PageFill : uint8_t { kNone, kWorking, kBoth };
  PageFill page_fill_ = PageFill::kNone;
  PlainPicture view_picture_;
  PlainPicture view_background_;
  bool view_enabled_ = false;
  double zoom_ = 0.0;
  bool view_stale_ = false;
  std::optional<Rect> stale_area_;  // with view_stale_: the part to redraw; none is all of it

  // Owns the entries of the list; the links give the order.
  std::vector<std::unique_ptr<LayerEntry>> entries_;
  LayerEntry* first_ = nullptr;
  LayerEntry* last_ = nullptr;
  LayerEntry* selected_ = nullptr;
};

}  // namespace lumo
