/*
 * Keeps an editor window's undo records in a ring of ten slots and decides which of them survive a
 * new change. The static producers fill an UndoRecord for one kind of change; Record moves it into
 * the slot after the current one and drops what lay ahead for redo. Slot indices wrap, so callers
 * are given distances from the oldest record, and they step by reading RecordAt and moving the
 * position with SetCurrent. Nothing here replays a change. Released entries are gathered first and
 * destroyed when the call ends, after their payloads.
 */
#include "document/undo_history.h"

#include <algorithm>
#include <utility>

#include "document/template_document.h"

namespace lumo {

namespace {

// The entry is only pointed to: parked stays null, so the record owns nothing until the entry is
// moved into it. The kind must not be 0, which would make the record count as empty.
UndoRecord RecordFor(LayerEntry& entry, UndoAction action) {
  UndoRecord record;
  record.layer_kind = int32_t(entry.kind());
  record.action = action;
  record.layer = entry.layer();
  record.entry = &entry;
  return record;
}

}  // namespace

UndoRecord::UndoRecord() = default;
UndoRecord::~UndoRecord() = default;
UndoRecord::UndoRecord(UndoRecord&&) noexcept = default;
UndoRecord& UndoRecord::operator=(UndoRecord&&) noexcept = default;

PayloadKind UndoRecord::payload_kind() const {
  if (std::holds_alternative<std::monostate>(payload)) return PayloadKind::kNone;
  if (std::holds_alternative<PictureLayerState>(payload)) return PayloadKind::kSnapshot;
  if (std::holds_alternative<GroupResizeList>(payload)) return PayloadKind::kList;
  // SnapshotPair, RectChange and RotationChange all end up here, and so would a new payload type
  // that is not tested above.
  return PayloadKind::kOwnedBlock;
}

bool UndoRecord::RefersTo(const LayerEntry* other) const {
  // Null has to be turned away first: the record of a page rotation has a null entry and would
  // otherwise match it.
  if (other == nullptr || empty()) return false;
  if (entry == other) return true;
  // A group resize also touches frames other than the dragged one, and those are named only in the
  // list.
  if (const auto* frames = std::get_if<GroupResizeList>(&payload))
    return std::any_of(frames->begin(), frames->end(),
                       [other](const GroupResizeItem& item) { return item.entry == other; });
  return false;
}

UndoRecord UndoRecord::Added(LayerEntry& entry) {
  UndoRecord record = RecordFor(entry, UndoAction::kAdded);
  // The snapshot is never replayed; one that could not be made completely is simply left out.
  if (const PictureLayer* picture = entry.picture()) {
    PictureLayerState state = picture->TakeState();
    if (state.complete()) record.payload = std::move(state);
  }
  return record;
}

UndoRecord UndoRecord::PicturesReplaced(LayerEntry& entry, PictureLayerState before,
                                        PictureLayerState after) {
  // Both sides must be complete; anything less gives an empty record, which Record refuses.
  if (entry.picture() == nullptr || !before.complete() || !after.complete()) return {};
  UndoRecord record = RecordFor(entry, UndoAction::kPicturesReplaced);
  record.payload = SnapshotPair{std::move(before), std::move(after)};
  return record;
}

UndoRecord UndoRecord::Deleted(LayerEntry& entry) {
  return RecordFor(entry, UndoAction::kDeleted);
}

UndoRecord UndoRecord::ViewRectChanged(LayerEntry& entry, const Rect& before, const Rect& after) {
  UndoRecord record = RecordFor(entry, UndoAction::kViewRectChanged);
  // The false says that the two page rectangles were not given, so their empty values are not
  // positions.
  record.payload = RectChange{before, after, false, {}, {}};
  return record;
}

UndoRecord UndoRecord::ViewRectChanged(LayerEntry& entry, const Rect& before, const Rect& after,
                                       const Rect& page_before, const Rect& page_after) {
  UndoRecord record = RecordFor(entry, UndoAction::kViewRectChanged);
  record.payload = RectChange{before, after, true, page_before, page_after};
  return record;
}

UndoRecord UndoRecord::PageRectChanged(LayerEntry& entry, const Rect& before, const Rect& after) {
  UndoRecord record = RecordFor(entry, UndoAction::kPageRectChanged);
  record.payload = RectChange{before, after, false, {}, {}};
  return record;
}

UndoRecord UndoRecord::GroupResize(LayerEntry& entry, GroupResizeList frames) {
  UndoRecord record = RecordFor(entry, UndoAction::kGroupResize);
  record.payload = std::move(frames);
  return record;
}

UndoRecord UndoRecord::RotationChanged(LayerEntry& entry, uint8_t before, uint8_t after) {
  UndoRecord record = RecordFor(entry, UndoAction::kRotationChanged);
  record.payload = RotationChange{before, after};
  return record;
}

UndoRecord UndoRecord::PageRotated180() {
  UndoRecord record;
  // A non-zero kind keeps the record from counting as empty, although it names no layer and no
  // entry.
  record.layer_kind = kWholeDocument;
  record.action = UndoAction::kPageRotated180;
  return record;
}

UndoHistory::~UndoHistory() {
  Clear();
}

int UndoHistory::Distance(int index) const {
  // The inner remainder can be negative once the ring has wrapped: with oldest_ 7 and index 2, -5
  // % 10 is -5, and adding 10 gives distance 5.
  return ((index - oldest_) % kUndoSlots + kUndoSlots) % kUndoSlots;
}

int UndoHistory::CurrentDistance() const {
  // The -1 lies below distance 0, so CanRedo still holds when even the oldest record has been
  // undone.
  return current_ < 0 ? -1 : Distance(current_);
}
int UndoHistory::NewestDistance() const {
  return newest_ < 0 ? -1 : Distance(newest_);
}

const UndoRecord* UndoHistory::RecordAt(int distance) const {
  if (distance < 0 || distance >= kUndoSlots) return nullptr;
  const UndoRecord& record = slots_[(distance + oldest_) % kUndoSlots];
  return record.empty() ? nullptr : &record;
}
UndoRecord* UndoHistory::RecordAt(int distance) {
  return const_cast<UndoRecord*>(std::as_const(*this).RecordAt(distance));
}

bool UndoHistory::SetCurrent(int distance) {
  if (distance >= kUndoSlots) return false;
  // Only the position moves. The records and newest_ stay, so Redo can step forward again.
  current_ = distance < 0 ? -1 : (distance + oldest_) % kUndoSlots;
  return true;
}

bool UndoHistory::Record(UndoRecord&& record) {
  if (memory_ == nullptr || record.empty()) return false;
  std::vector<std::unique_ptr<LayerEntry>> released;
  // Either the history is fresh or everything was undone. What is still stored could only be
  // redone, so the ring restarts at slot 0.
  if (current_ < 0) {
    oldest_ = current_ = newest_ = 0;
    for (int i = 0; i < kUndoSlots; ++i) ReleaseSlot(i, released);
  } else {
    current_ = (current_ + 1) % kUndoSlots;
    newest_ = current_;
    // In a full ring the new slot is the oldest one. With oldest_ 3 and current_ going from 2 to
    // 3, oldest_ becomes 4 and the loop frees slot 3 alone. With oldest_ 0 and current_ going from
    // 3 to 4, it frees slots 4 to 9.
    if (current_ == oldest_) oldest_ = (oldest_ + 1) % kUndoSlots;
    // The slot about to be reused and everything Redo could still have replayed.
    for (int i = current_;; i = (i + 1) % kUndoSlots) {
      ReleaseSlot(i, released);
      if ((i + 1) % kUndoSlots == oldest_) break;
    }
  }
  slots_[current_] = std::move(record);
  // The parked entries go after the payloads, and none stays anyone's former neighbour, not
  // even that of the entry the new record parks.
  for (const auto& gone : released) ForgetNeighbour(gone.get());
  return true;
}

void UndoHistory::Clear() {
  std::vector<std::unique_ptr<LayerEntry>> released;
  for (int i = 0; i < kUndoSlots; ++i) ReleaseSlot(i, released);
  oldest_ = 0;
  current_ = newest_ = -1;
}

void UndoHistory::ReleaseSlot(int index, std::vector<std::unique_ptr<LayerEntry>>& released) {
  UndoRecord& slot = slots_[index];
  // Moved out first, because overwriting the slot would destroy the entry at once, before the
  // payloads of slots released later.
  if (slot.parked != nullptr) released.push_back(std::move(slot.parked));
  // Destroying the payload gives back its picture references.
  slot = UndoRecord();
}

bool UndoHistory::Refers(const LayerEntry* entry) const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [entry](const UndoRecord& r) { return r.RefersTo(entry); });
}

bool UndoHistory::IsParked(const LayerEntry* entry) const {
  return entry != nullptr && std::any_of(slots_.begin(), slots_.end(), [entry](const auto& r) {
           return r.parked.get() == entry;
         });
}

void UndoHistory::ForgetNeighbour(const LayerEntry* gone) {
  for (const auto& entry : parked())
    if (entry->former_next() == gone) entry->ForgetFormerNext();
}

void UndoHistory::ForgetEntry(const LayerEntry* entry) {
  if (entry == nullptr) return;
  ForgetNeighbour(entry);
  // The records hold plain pointers, so one that matches would dangle once the entry is deleted.
  if (Refers(entry)) Clear();
}

}  // namespace lumo
