#pragma once
// The undo history of one editor window: a ring of ten records with a current position for Undo
// and a newest one for Redo. An entry that a record took out of the list is parked in that record
// and goes with it: no other record can still bring it back, since records replay as a stack.

#include <array>
#include <cstddef>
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
  // Out of line: LayerEntry is complete only there.
  UndoRecord();
  ~UndoRecord();
  UndoRecord(UndoRecord&&) noexcept;
  UndoRecord& operator=(UndoRecord&&) noexcept;

  int32_t reserved = 0;
  int32_t layer_kind = 0;
  UndoAction action = UndoAction::kNone;
  Layer* layer = nullptr;
  LayerEntry* entry = nullptr;
  UndoPayload payload;
  // `entry` while this record has it out of the list: taken by the deletion, or by a replay that
  // removed it, and handed back by the replay that puts it back.
  std::unique_ptr<LayerEntry> parked;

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
  // still have replayed, with the entries they parked. False for an empty record or without a
  // memory manager; the record then stays with the caller.
  bool Record(UndoRecord&& record);
  // Distance of the current or the newest record from the oldest one; -1 when none.
  int CurrentDistance() const;
  int NewestDistance() const;
  bool CanUndo() const { return current_ >= 0; }
  bool CanRedo() const { return CurrentDistance() < NewestDistance(); }
  // Null for a distance outside 0-9 or an empty slot. Replays park entries in the record.
  const UndoRecord* RecordAt(int distance) const;
  UndoRecord* RecordAt(int distance);
  // -1 for a negative distance; false above 9.
  bool SetCurrent(int distance);
  // Releases every record with the entries it parked.
  void Clear();

  // The entries parked in the records, oldest slot index first. Walked by hand: clang 14 cannot
  // compile libstdc++ 12's range adaptors.
  class ParkedEntries {
   public:
    class Iterator {
     public:
      using value_type = std::unique_ptr<LayerEntry>;
      using difference_type = std::ptrdiff_t;
      Iterator() = default;
      Iterator(const UndoRecord* at, const UndoRecord* end) : at_(at), end_(end) { Skip(); }
      const value_type& operator*() const { return at_->parked; }
      Iterator& operator++() {
        ++at_;
        Skip();
        return *this;
      }
      Iterator operator++(int) {
        Iterator before = *this;
        ++*this;
        return before;
      }
      bool operator==(const Iterator& other) const { return at_ == other.at_; }

     private:
      void Skip() {
        while (at_ != end_ && at_->parked == nullptr) ++at_;
      }
      const UndoRecord* at_ = nullptr;
      const UndoRecord* end_ = nullptr;
    };
    explicit ParkedEntries(const std::array<UndoRecord, kUndoSlots>& records)
        : begin_(records.data()), end_(records.data() + records.size()) {}
    Iterator begin() const { return {begin_, end_}; }
    Iterator end() const { return {end_, end_}; }

   private:
    const UndoRecord* begin_;
    const UndoRecord* end_;
  };
  ParkedEntries parked() const { return ParkedEntries(slots_); }
  bool IsParked(const LayerEntry* entry) const;
  int ParkedCount() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : parked()) ++count;
    return count;
  }
  // The entry is about to be deleted for good: records that refer to it can never be replayed,
  // so the history is cleared, and no parked entry keeps it as its former neighbour.
  void ForgetEntry(const LayerEntry* entry);

  // True when some record would touch the entry.
  bool Refers(const LayerEntry* entry) const;

  // Slot indices, for tests.
  int oldest() const { return oldest_; }
  int current() const { return current_; }
  int newest() const { return newest_; }

 private:
  int Distance(int index) const;
  void ReleaseSlot(int index, std::vector<std::unique_ptr<LayerEntry>>& released);
  void ForgetNeighbour(const LayerEntry* gone);

  MemoryManager* memory_;
  std::array<UndoRecord, kUndoSlots> slots_;
  int oldest_ = 0;
  int current_ = -1;
  int newest_ = -1;
};

}  // namespace lumo
