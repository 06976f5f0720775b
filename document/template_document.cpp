/*
 * Keeps the stack of layers as a doubly linked list whose links give the order, while a vector of
 * unique pointers owns the entries. New layers come in through AddLayer or PlacePicture and end in
 * InsertEntry, which settles the position, lets Adopt take ownership and then links the entry.
 * Entries leave through TakeEntry, which hands ownership back so that a deletion can be parked in
 * an undo record. Insertion and removal mark the view stale and leave the drawing to a later
 * render.
 */
#include "document/template_document.h"

#include <algorithm>

#include "document/geometry.h"
#include "document/undo_history.h"

namespace lumo {

namespace {

// A picture layer has no group: counting it as group 0 keeps frames sorted above it.
uint32_t GroupOf(const LayerEntry* entry) {
  const PhotoFrame* frame = entry->frame();
  return frame ? frame->group() : 0;
}

}  // namespace

Rect PlacementRect(uint32_t page_width, uint32_t page_height, int32_t width, int32_t height,
                   Placement placement) {
  const int64_t W = page_width, H = page_height;
  // A picture without a positive size gets the whole page, which also keeps zero out of the
  // divisions below.
  if (placement == Placement::kFillPage || width <= 0 || height <= 0)
    return Rect{0, 0, ClampToInt32(W), ClampToInt32(H)};
  const double fx = double(W) / width;
  const double fy = double(H) / height;
  // The larger factor fills its axis exactly and the other axis overflows evenly. A 1000 x 1000
  // picture on a 1000 x 2000 page has fx = 1 and fy = 2, so s = 2000, m = -500 and the rectangle
  // is {-500, 0, 1500, 2000}.
  if (fx > fy) {
    const int64_t s = TruncateToInt32(fx * height);
    const int64_t m = (H - s) / 2;
    return Rect{0, ClampToInt32(m), ClampToInt32(W), ClampToInt32(s + m)};
  }
  const int64_t s = TruncateToInt32(width * fy);
  const int64_t m = (W - s) / 2;
  return Rect{ClampToInt32(m), 0, ClampToInt32(s + m), ClampToInt32(H)};
}

TemplateDocument::TemplateDocument(MemoryManager* memory, PrinterModel printer)
    : memory_(memory), printer_(printer) {}

TemplateDocument::~TemplateDocument() {
  // First to last, as the layers were stacked; the history is not told, it may be gone already.
  for (LayerEntry* entry = first_; entry != nullptr;) {
    // Read before the reset, which destroys the entry. The emptied slot stays in the vector until
    // the walk is over.
    LayerEntry* next = entry->next_;
    auto owner = std::find_if(entries_.begin(), entries_.end(),
                              [entry](const auto& e) { return e.get() == entry; });
    if (owner != entries_.end()) owner->reset();
    entry = next;
  }
  entries_.clear();
  FreePagePictures();
}

void TemplateDocument::SetUndoHistory(UndoHistory* history) {
  if (history != nullptr) undo_ = history;
}

// Null clears the selection. An entry parked in an undo record is refused, and the selection then
// stays as it was.
bool TemplateDocument::SelectEntry(LayerEntry* entry) {
  if (entry != nullptr && !IsInList(entry)) return false;
  selected_ = entry;
  return true;
}

// Compares addresses and never reads the entry, so it also serves for entries that have left the
// list.
bool TemplateDocument::IsInList(const LayerEntry* entry) const {
  if (entry == nullptr) return false;
  return std::any_of(entries_.begin(), entries_.end(),
                     [entry](const auto& e) { return e.get() == entry; });
}

// Walks from the bottom, so the lowest layer wins when several share the name.
LayerEntry* TemplateDocument::FindLayer(std::string_view name) const {
  for (LayerEntry* e = first_; e != nullptr; e = e->next_)
    if (e->layer() != nullptr && e->layer()->name() == name) return e;
  return nullptr;
}

int TemplateDocument::CountLayers(std::string_view name) const {
  int count = 0;
  for (LayerEntry* e = first_; e != nullptr; e = e->next_)
    if (e->layer() != nullptr && e->layer()->name() == name) ++count;
  return count;
}

LayerEntry* TemplateDocument::AddLayer(std::unique_ptr<Layer> layer, LayerKind kind,
                                       const Rect& rect, LayerEntry* below) {
  if (memory_ == nullptr || layer == nullptr) return nullptr;
  if (kind != LayerKind::kPicture && kind != LayerKind::kPhotoFrame) return nullptr;
  if (layer->kind() != kind) return nullptr;
  layer->SetPageRect(rect);
  if (view_enabled_) layer->SetZoom(zoom_);
  // Both are read before the layer moves into its entry, after which `layer` is null.
  const bool locked = layer->locked();
  UndoHistory* history = layer->undo_history();
  LayerEntry* entry = InsertEntry(std::make_unique<LayerEntry>(kind, std::move(layer)), below);
  if (!locked) selected_ = entry;
  MarkViewStale();
  // The result is dropped: the layer stays in the document even when the history keeps no record.
  if (history != nullptr) (void)history->Record(UndoRecord::Added(*entry));
  return entry;
}

LayerEntry* TemplateDocument::PlaceLayer(std::unique_ptr<PictureLayer> layer,
                                         std::optional<Placement> placement, LayerEntry* below) {
  if (layer == nullptr) return nullptr;
  auto size = layer->PictureSize();
  // A layer that has a mask but no picture is placed by the size of its mask.
  if (!size) size = layer->MaskSize();
  if (!size || size->first <= 0 || size->second <= 0) return nullptr;
  const Rect rect =
      placement ? PlacementRect(page_width_, page_height_, size->first, size->second, *placement)
                : layer->page_rect();
  return AddLayer(std::move(layer), LayerKind::kPicture, rect, below);
}

LayerEntry* TemplateDocument::PlacePicture(std::unique_ptr<PictureLayer> layer, Placement placement,
                                           LayerEntry* below) {
  return PlaceLayer(std::move(layer), placement, below);
}

LayerEntry* TemplateDocument::PlacePicture(std::unique_ptr<PictureLayer> layer, LayerEntry* below) {
  return PlaceLayer(std::move(layer), std::nullopt, below);
}

// Keeps the named pictures in the order template, water mark, gold, first frame, from the bottom
// up. Each name looks for the nearest layer that belongs above it: without a water mark, the
// template goes below the gold, and without that below the first frame. Null for frames and for
// pictures of other names, which then go on top.
LayerEntry* TemplateDocument::RuleBelow(const LayerEntry& entry) const {
  const PictureLayer* picture = entry.picture();
  if (picture == nullptr) return nullptr;
  auto first_frame = [this]() -> LayerEntry* {
    for (LayerEntry* e = first_; e != nullptr; e = e->next_)
      if (e->kind() == LayerKind::kPhotoFrame) return e;
    return nullptr;
  };
  const std::string& name = picture->name();
  LayerEntry* below = nullptr;
  if (name == kTemplateName) below = FindLayer(kWaterMarkName);
  if (below == nullptr && (name == kTemplateName || name == kWaterMarkName))
    below = FindLayer(kGoldName);
  if (below == nullptr && (name == kTemplateName || name == kWaterMarkName || name == kGoldName))
    below = first_frame();
  return below;
}

// Finds the first step up in group number that the new frame fits under. With groups 1, 1, 3 from
// the bottom, a frame of group 2 matches the pair 1, 3 and goes above the second entry, giving 1,
// 1, 2, 3. Frames of an equal group stay below the new one.
LayerEntry* TemplateDocument::FrameSlotAbove(const PhotoFrame& frame) const {
  const uint32_t group = frame.group();
  for (LayerEntry* x = first_; x != nullptr && x->next_ != nullptr; x = x->next_) {
    const uint32_t gx = GroupOf(x), gy = GroupOf(x->next_);
    if (gx < gy && gy != 0 && group < gy) return x;
  }
  return nullptr;
}

// `below` must be in the list. As the entry gets a neighbour above it, last_ never changes here.
void TemplateDocument::Link(LayerEntry* entry, LayerEntry* below) {
  entry->next_ = below;
  entry->previous_ = below->previous_;
  if (below->previous_ != nullptr)
    below->previous_->next_ = entry;
  else
    first_ = entry;
  below->previous_ = entry;
}

void TemplateDocument::LinkAfter(LayerEntry* entry, LayerEntry* after) {
  // Null means the bottom of the list; in an empty list the entry becomes the last one too.
  if (after == nullptr) {
    entry->previous_ = nullptr;
    entry->next_ = first_;
    if (first_ != nullptr) first_->previous_ = entry;
    first_ = entry;
    if (last_ == nullptr) last_ = entry;
    return;
  }
  entry->previous_ = after;
  entry->next_ = after->next_;
  if (after->next_ != nullptr)
    after->next_->previous_ = entry;
  else
    last_ = entry;
  after->next_ = entry;
}

// The caller must link the entry at once: until then it is owned and counted but no walk reaches
// it. The former neighbour is forgotten here, so Restore reads it beforehand.
LayerEntry* TemplateDocument::Adopt(std::unique_ptr<LayerEntry> entry) {
  LayerEntry* raw = entry.get();
  raw->previous_ = raw->next_ = nullptr;
  raw->ForgetFormerNext();
  entries_.push_back(std::move(entry));
  MarkViewStale();
  return raw;
}

LayerEntry* TemplateDocument::InsertEntry(std::unique_ptr<LayerEntry> entry, LayerEntry* below) {
  if (entry == nullptr) return nullptr;
  if (!IsInList(below)) below = nullptr;
  LayerEntry* after = last_;
  if (below == nullptr) {
    // Frames are sorted by group on the 720M alone. On the other printers RuleBelow finds nothing
    // for a frame, and it goes on top.
    if (const PhotoFrame* frame = entry->frame(); frame != nullptr && printer_ == kPrinter720M) {
      if (LayerEntry* slot = FrameSlotAbove(*frame)) after = slot;
    } else {
      below = RuleBelow(*entry);
    }
  }
  LayerEntry* raw = Adopt(std::move(entry));
  if (below != nullptr)
    Link(raw, below);
  else
    LinkAfter(raw, after);
  return raw;
}

std::unique_ptr<LayerEntry> TemplateDocument::TakeEntry(LayerEntry* entry) {
  auto owner = std::find_if(entries_.begin(), entries_.end(),
                            [entry](const auto& e) { return e.get() == entry; });
  if (entry == nullptr || owner == entries_.end()) return nullptr;
  if (entry->previous_ != nullptr) entry->previous_->next_ = entry->next_;
  if (entry->next_ != nullptr) entry->next_->previous_ = entry->previous_;
  if (first_ == entry) first_ = entry->next_;
  if (last_ == entry) last_ = entry->previous_;
  if (selected_ == entry) selected_ = nullptr;
  // Noted before the links are cleared. With former_known_ set, a null here means that the entry
  // was on top, so that Restore can return it there.
  entry->former_next_ = entry->next_;
  entry->former_known_ = true;
  entry->previous_ = entry->next_ = nullptr;
  // Moved out before the erase, which would otherwise destroy the entry.
  std::unique_ptr<LayerEntry> taken = std::move(*owner);
  entries_.erase(owner);
  MarkViewStale();
  return taken;
}

bool TemplateDocument::RemoveEntry(LayerEntry* entry) {
  std::unique_ptr<LayerEntry> taken = TakeEntry(entry);
  if (taken == nullptr) return false;
  UndoHistory* history = taken->layer() ? taken->layer()->undo_history() : nullptr;
  // `taken` keeps the entry alive until the histories have let go of it. The layer may have
  // another history than the document, hence the second call.
  if (undo_ != nullptr) undo_->ForgetEntry(entry);
  if (history != nullptr && history != undo_) history->ForgetEntry(entry);
  return true;
}

bool TemplateDocument::DeleteLayer(LayerEntry* entry) {
  if (!IsInList(entry)) return false;
  UndoHistory* history = entry->layer() ? entry->layer()->undo_history() : nullptr;
  if (history == nullptr) return RemoveEntry(entry);
  UndoRecord record = UndoRecord::Deleted(*entry);
  // The record owns the entry from here on; its address stays the same, so other records can still
  // refer to it.
  record.parked = TakeEntry(entry);
  if (history->Record(std::move(record))) return true;
  // Not kept: the entry goes with the record.
  history->ForgetEntry(entry);
  if (undo_ != nullptr && undo_ != history) undo_->ForgetEntry(entry);
  return true;
}

}  // namespace lumo
