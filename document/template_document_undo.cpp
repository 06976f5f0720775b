// Replays of undo records on the document, and the half turn of the whole page.
#include "document/geometry.h"
#include "document/template_document.h"
#include "document/undo_history.h"

namespace lumo {

// Replays the record at the current distance and then moves the current position one back: from 3,
// record 3 is undone and 2 becomes current. When the replay fails the position stays, so undo and
// redo keep step with the document.
UndoReplay TemplateDocument::UndoStep() {
  if (undo_ == nullptr) return {};
  const int distance = undo_->CurrentDistance();
  UndoRecord* record = undo_->RecordAt(distance);
  if (record == nullptr || !Replay(*record, ReplayDirection::kUndo)) return {};
  UndoReplay replay{true, record->entry, record->action};
  undo_->SetCurrent(distance - 1);
  return replay;
}

UndoReplay TemplateDocument::RedoStep() {
  if (undo_ == nullptr) return {};
  const int distance = undo_->CurrentDistance();
  // Redo needs a record newer than the current one and a slot to hold it. With the current at 2
  // and the newest at 3, record 3 is replayed and becomes current.
  if (distance + 1 > undo_->NewestDistance() || distance >= kUndoSlots - 1) return {};
  UndoRecord* record = undo_->RecordAt(distance + 1);
  if (record == nullptr || !Replay(*record, ReplayDirection::kRedo)) return {};
  UndoReplay replay{true, record->entry, record->action};
  undo_->SetCurrent(distance + 1);
  return replay;
}

void TemplateDocument::Withdraw(UndoRecord& record) {
  // Assigned only when the entry was in the list; otherwise a null would destroy an entry that the
  // record has parked already.
  if (std::unique_ptr<LayerEntry> taken = TakeEntry(record.entry)) record.parked = std::move(taken);
}

void TemplateDocument::Restore(UndoRecord& record) {
  // Nothing when the record does not have it (it is in the list already).
  std::unique_ptr<LayerEntry> parked = std::move(record.parked);
  if (parked == nullptr) return;
  // Below the entry that followed it, or on top when none did; when the one that followed it is
  // not in the list any more, by the rule for its kind.
  LayerEntry* below = parked->former_next();
  if (below == nullptr && parked->former_known()) {
    // Linked directly, because InsertEntry without a `below` applies the rule for its kind and
    // could put the entry lower than the top, where it was.
    LayerEntry* top = last_;
    LinkAfter(Adopt(std::move(parked)), top);
    return;
  }
  InsertEntry(std::move(parked), IsInList(below) ? below : nullptr);
}

// Actions on the list or the whole page come first, as they need no layer from the record. The
// others change the layer of the record's entry, and a missing layer or a payload of another type
// returns false before anything is changed.
bool TemplateDocument::Replay(UndoRecord& record, ReplayDirection direction) {
  const bool undo = direction == ReplayDirection::kUndo;
  switch (record.action) {
    case UndoAction::kAdded:
      undo ? Withdraw(record) : Restore(record);
      RenderView();
      return true;
    case UndoAction::kDeleted:
      undo ? Restore(record) : Withdraw(record);
      RenderView();
      return true;
    case UndoAction::kPageRotated180:
      // A half turn is its own inverse, so undo and redo do the same.
      TurnPage180();
      RenderView();
      return true;
    default:
      break;
  }
  Layer* layer = record.entry != nullptr ? record.entry->layer() : nullptr;
  if (layer == nullptr) return false;
  switch (record.action) {
    case UndoAction::kPicturesReplaced: {
      const auto* states = std::get_if<SnapshotPair>(&record.payload);
      PictureLayer* picture = layer->AsPicture();
      if (states == nullptr || picture == nullptr) return false;
      picture->RestoreState(undo ? states->before : states->after);
      break;
    }
    case UndoAction::kViewRectChanged:
    case UndoAction::kPageRectChanged: {
      const auto* change = std::get_if<RectChange>(&record.payload);
      if (change == nullptr) return false;
      const Rect& rect = undo ? change->before : change->after;
      // A page change sets the page rectangle. A view change puts back the recorded page rectangle
      // along with the view rectangle when it has one, else the view rectangle alone.
      if (record.action == UndoAction::kPageRectChanged)
        layer->SetPageRect(rect);
      else if (change->has_pages)
        layer->RestoreRects(undo ? change->page_before : change->page_after, rect);
      else
        layer->SetViewRect(rect);
      break;
    }
    case UndoAction::kGroupResize: {
      const auto* frames = std::get_if<GroupResizeList>(&record.payload);
      if (frames == nullptr) return false;
      for (const GroupResizeItem& item : *frames) {
        Layer* framed = item.entry != nullptr ? item.entry->layer() : nullptr;
        // An item without a layer is passed over, and the other frames of the group are still
        // restored.
        if (framed == nullptr) continue;
        const Rect& rect = undo ? item.before : item.after;
        if (item.has_pages)
          framed->RestoreRects(undo ? item.page_before : item.page_after, rect);
        else
          framed->SetViewRect(rect);
      }
      break;
    }
    case UndoAction::kRotationChanged: {
      const auto* change = std::get_if<RotationChange>(&record.payload);
      if (change == nullptr) return false;
      layer->SetRotation(undo ? change->before : change->after);
      break;
    }
    default:
      return false;
  }
  // Marks the whole view, so that a smaller area marked earlier cannot limit the redraw below.
  MarkViewStale();
  // A parked entry cannot be selected; the selection then stays as it was.
  SelectEntry(layer->locked() ? nullptr : record.entry);
  RenderView();
  return true;
}

bool TemplateDocument::TurnPage180() {
  if (page_width_ == 0 || page_height_ == 0 || first_ == nullptr) return false;
  const int64_t W = page_width_, H = page_height_;
  for (LayerEntry* e = first_; e != nullptr; e = e->next()) {
    Layer* layer = e->layer();
    if (layer == nullptr) continue;
    if (layer->AsFrame() != nullptr) {
      // Mirrors the frame through the page centre; left and right change places, as do top and
      // bottom, which keeps the rectangle upright. On a 1000 x 2000 page {100, 200, 400, 600}
      // becomes {600, 1400, 900, 1800}.
      const Rect& r = layer->page_rect();
      layer->SetPageRect(Rect{ClampToInt32(W - r.right), ClampToInt32(H - r.bottom),
                              ClampToInt32(W - r.left), ClampToInt32(H - r.top)});
    } else if (layer->AsPicture() != nullptr) {
      // Rotation counts quarter turns from 0 to 3: 3 becomes 1, and a second turn brings back 3.
      layer->SetRotation(uint8_t((layer->rotation() + 2) % 4));
    }
  }
  MarkViewStale();
  return true;
}

// Records the turn only once it has happened. Replay calls TurnPage180 instead, so an undo or redo
// adds no record of its own.
bool TemplateDocument::RotatePage180() {
  if (!TurnPage180()) return false;
  if (undo_ != nullptr) (void)undo_->Record(UndoRecord::PageRotated180());
  return true;
}

}  // namespace lumo
