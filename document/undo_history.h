#pragma once
// The undo history of one editor window: a ring of ten records with a current position for Undo
// and a newest one for Redo, and the parking of removed entries that records may bring back.
// An entry parked here is deleted as soon as no record refers to it any more.

#include <array>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "document/layer.h"
#include "platform/memory_manager.h"
#include "platform/raster_record.h"

namespace lumo {

class LayerEntry;

enum class UndoAction : int32_t {
  kNone = 0,
  kAdded = 1,
  kPicturesReplaced = 2,
  kDeleted = 3,
  kViewRectChanged = 4,
  kPageRectChanged = 5,
  kGroupResize = 6,
  kRotationChanged = 7,
  kPageRotated180 = 8,
};

// The layer kind of a record about the whole document; 0 marks an empty slot.
inline constexpr int32_t kWholeDocument = 2147483647;
inline constexpr int kUndoSlots = 10;

// How a record's payload is released.
enum class PayloadKind : int32_t { kNone = 0, kSnapshot = 1, kOwnedBlock = 2, kList = 3 };

struct SnapshotPair {
  PictureLayerState before;
  PictureLayerState after;
};
// View-rectangle changes also keep the page rectangles, so a replay puts the layer back exactly:
// the page rectangle derived from a view rectangle can be off by up to 1 / zoom page pixels.
struct RectChange {
  Rect before;
  Rect after;
  bool has_pages = false;
  Rect page_before;
  Rect page_after;
};
struct RotationChange {
  uint8_t before = 0;
  uint8_t after = 0;
};
struct GroupResizeItem {
  LayerEntry* entry = nullptr;
  Rect before;
  Rect after;
  bool has_pages = false;
  Rect page_before;
  Rect page_after;
};
using GroupResizeList = std::vector<GroupResizeItem>;

using UndoPayload = std::variant<std::monostate, PictureLayerState, SnapshotPair, RectChange,
                                 RotationChange, GroupResizeList>;

struct UndoRecord {
  int32_t reserved = 0;
  int32_t layer_kind = 0;
  UndoAction action = UndoAction::kNone;
  Layer* layer = nullptr;
  LayerEntry* entry = nullptr;
  UndoPayload payload;

  bool empty() const { return layer_kind == 0; }
  PayloadKind payload_kind() const;
  // True when replaying this record would touch the entry.
  bool RefersTo(const LayerEntry* entry) const;

  // Producers. A picture layer's added record keeps a state snapshot of the new layer.
  static UndoRecord Added(LayerEntry& entry);
  static UndoRecord PicturesReplaced(LayerEntry& entry, PictureLayerState before,
                                     PictureLayerState after);
  static UndoRecord Deleted(LayerEntry& entry);
  static UndoRecord ViewRectChanged(LayerEntry& entry, const Rect& before, const Rect& after);
  static UndoRecord ViewRectChanged(LayerEntry& entry, const Rect& before, const Rect& after,
                                    const Rect& page_before, const Rect& page_after);
  static UndoRecord PageRectChanged(LayerEntry& entry, const Rect& before, const Rect& after);
  // `entry` is the dragged frame; the list holds it and every other frame of its group.
  static UndoRecord GroupResize(LayerEntry& entry, GroupResizeList frames);
  static UndoRecord RotationChanged(LayerEntry& entry, uint8_t before, uint8_t after);
  static UndoRecord PageRotated180();
};

class UndoHistory {
 public:
  // A history without a memory manager records nothing.
  explicit UndoHistory(MemoryManager* memory) : memory_(memory) {}
  ~UndoHistory();
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;

  MemoryManager* memory() const { return memory_; }

  // Pushes a record, dropping the oldest one when the ring is full and every record Redo could
  // still have replayed. False for an empty record or without a memory manager; the record (and
  // its payload) is then released by its destruction.
  bool Record(UndoRecord record);
  // Distance of the current or the newest record from the oldest one; -1 when none.
  int CurrentDistance() const;
  int NewestDistance() const;
  bool CanUndo() const { return current_ >= 0; }
  bool CanRedo() const { return CurrentDistance() < NewestDistance(); }
  // Null for a distance outside 0-9 or an empty slot.
  const UndoRecord* RecordAt(int distance) const;
  // -1 for a negative distance; false above 9.
  bool SetCurrent(int distance);
  // Releases every record (and so every parked entry no record refers to).
  void Clear();

  // Parking of removed entries; Unpark hands the entry back, null when it is not parked.
  void Park(std::unique_ptr<LayerEntry> entry);
  std::unique_ptr<LayerEntry> Unpark(LayerEntry* entry);
  bool IsParked(const LayerEntry* entry) const;
  int ParkedCount() const { return int(parked_.size()); }
  // The entry is about to be deleted for good: records that refer to it can never be replayed,
  // so the history is cleared, and no parked entry keeps it as its former neighbour.
  void ForgetEntry(const LayerEntry* entry);

  // True when some record would touch the entry.
  bool Refers(const LayerEntry* entry) const;
  const std::vector<std::unique_ptr<LayerEntry>>& parked() const { return parked_; }

  // Slot indices, for tests.
  int oldest() const { return oldest_; }
  int current() const { return current_; }
  int newest() const { return newest_; }

 private:
  int Distance(int index) const;
  void ReleaseSlot(int index, std::vector<LayerEntry*>& released);
  void DeleteUnreferenced(const std::vector<LayerEntry*>& candidates);

  MemoryManager* memory_;
  std::array<UndoRecord, kUndoSlots> slots_;
  int oldest_ = 0;
  int current_ = -1;
  int newest_ = -1;
  // A handful at most: each one is kept alive by a record.
  std::vector<std::unique_ptr<LayerEntry>> parked_;
};

}  // namespace lumo
