#pragma once
// The Layer window as data: one row per picture of the "Template" layer, one for the watermark,
// the gold layer and each photo frame, below an "All" row for the page. The Qt widget only shows
// these rows and forwards the user's clicks; the frame listens for the two messages and hands them
// to the active editor.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/layer.h"
#include "document/page_size_table.h"
#include "editor/editor_host.h"

namespace lumo {

class LayerEntry;

// What a row stands for; also the rows' fixed order, photo frames last.
enum class LayerRowKind { kAll, kTemplate, kMask, kWaterMark, kGold, kFrame };

// Every layer with a row lists its picture (the "Template" row of the "Template" layer, the one
// row of the others); only the "Template" layer lists its mask (LayerPart::kMask).

struct LayerRow {
  LayerRowKind kind = LayerRowKind::kAll;
  std::string name;             // column 1: "All", "Template", "Mask", ..., "Group A"
  LayerEntry* entry = nullptr;  // none for the "All" row
  LayerPart part = LayerPart::kPicture;
  bool checked = false;
  FrameColour colour;                    // the name's colour: the group's for frames, else black
  std::string left, top, width, height;  // columns 2-5, empty where a row has none
  bool operator==(const LayerRow&) const = default;
};

struct LayerColumn {
  std::string title;
  int width = 0;
};

// The frame's side of messages 60001 and 60002.
class LayerWindowListener {
 public:
  virtual ~LayerWindowListener() = default;
  virtual void LayerVisibilityChanged(LayerEntry* entry, bool checked) = 0;
  virtual void LayerDeleteRequested(LayerEntry* entry) = 0;
};

class LayerWindowModel {
 public:
  explicit LayerWindowModel(LayerWindowListener* listener = nullptr) : listener_(listener) {}
  void SetListener(LayerWindowListener* listener) { listener_ = listener; }
  // Called after every change of the rows, so a widget can show them again.
  void SetChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

  static std::string Title();
  static std::vector<LayerColumn> Columns();
  // The list view fills the window less 10 pixels each way.
  static std::pair<int32_t, int32_t> ListSize(int32_t client_width, int32_t client_height);

  // Copied from the editor whenever rows are added; the printer orders the frame rows.
  void SetPageSize(uint32_t width, uint32_t height);
  void SetPrinter(PrinterModel printer) { printer_ = printer; }

  // Empties the list and builds it from the entries, bottom first. No entry: an empty list.
  void LayerWindowRebuild(LayerEntry* first);
  // The row of the entry's picture `part`, if the entry lists it and has that picture. An
  // existing row is refreshed (made to refer to the entry, checked, its numbers rewritten); a new
  // one goes to its place.
  void LayerWindowAddRows(LayerEntry* entry, LayerPart part);
  // Every row of the entry: the main picture's, then the mask's.
  void LayerWindowAddRows(LayerEntry* entry);
  void LayerWindowRemoveRows(LayerEntry* entry, LayerPart part);
  void LayerWindowRemoveRows(LayerEntry* entry);
  void LayerWindowClear();
  // Rewrites a frame row's numbers after its frame moved, leaving its check box alone.
  void RefreshGeometry(const LayerEntry* entry);

  // The user changed a row's check box; ignored while the model itself changes rows.
  void UserSetChecked(std::size_t row, bool checked);
  // The right-click menu of a row: "Delete" for picture-layer rows, nothing for the others.
  std::vector<MenuItem> RowMenu(std::size_t row) const;
  // The user chose `command` from a row's menu.
  void RowMenuChosen(std::size_t row, int command);

  const std::vector<LayerRow>& rows() const { return rows_; }
  bool updating() const { return updating_; }
  uint32_t page_width() const { return page_width_; }
  uint32_t page_height() const { return page_height_; }
  PrinterModel printer() const { return printer_; }
  bool RefersTo(const LayerEntry* entry) const;
  // Index of the entry's row of that kind, or -1.
  int RowOf(const LayerEntry* entry, LayerRowKind kind) const;

 private:
  // Marks the window's own changes, so the widget's echo of them is not a user action.
  class Updating {
   public:
    explicit Updating(LayerWindowModel& model) : model_(model), was_(model.updating_) {
      model.updating_ = true;
    }
    ~Updating() { model_.updating_ = was_; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

   private:
    LayerWindowModel& model_;
    bool was_;
  };

  // Every row of the entry when no part is given.
  void RemoveRows(LayerEntry* entry, std::optional<LayerPart> part);
  LayerRow MakeRow(LayerEntry* entry, LayerRowKind kind) const;
  LayerRow AllRow() const;
  void WriteGeometry(LayerRow& row) const;
  std::size_t PlaceFor(const LayerRow& row) const;
  // Step 1 of a user's check change: the layer's visibility, then the message.
  void ApplyCheck(std::size_t row, bool checked);
  void Changed() const;

  LayerWindowListener* listener_;
  std::function<void()> changed_;
  std::vector<LayerRow> rows_;
  uint32_t page_width_ = 0;
  uint32_t page_height_ = 0;
  PrinterModel printer_ = kPrinterKxR900;
  bool updating_ = false;
};

// The row kind under which an entry's picture `part` is listed; nothing for layers that have no
// row (picture layers of other names).
std::optional<LayerRowKind> RowKindOf(const LayerEntry& entry, LayerPart part);

}  // namespace lumo
