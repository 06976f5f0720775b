/*
 * Builds the rows of the layer list from a linked chain of layer entries and turns check-box
 * changes and menu choices back into layer changes. RowKindOf decides whether an entry's picture
 * or mask gets a row, MakeRow fills the row from the layer, and PlaceFor finds its position when
 * it is added singly. Two rules hold between calls: a list with rows starts with the "All" row,
 * and that row does not stay alone. While rows are being rewritten, updating_ makes UserSetChecked
 * ignore input, so a widget redrawing from the change handler does not feed its own updates back.
 */
#include "editor/layer_window_model.h"

#include <algorithm>
#include <unordered_set>

#include "document/page_size_table.h"
#include "document/template_document.h"
#include "editor/commands.h"
#include "settings/localisation.h"

namespace lumo {
namespace {

constexpr LayerPart kBothParts[] = {LayerPart::kPicture, LayerPart::kMask};

const char* RowName(LayerRowKind kind) {
  switch (kind) {
    case LayerRowKind::kAll:
      return "All";
    case LayerRowKind::kTemplate:
      return kTemplateName;
    case LayerRowKind::kMask:
      return "Mask";
    case LayerRowKind::kWaterMark:
      return kWaterMarkName;
    case LayerRowKind::kGold:
      return kGoldName;
    case LayerRowKind::kFrame:
      break;
  }
  return "";
}

// Gives 0 for a row without a frame, so comparing groups needs no null check at the caller.
uint32_t GroupOf(const LayerRow& row) {
  const PhotoFrame* frame = row.entry != nullptr ? row.entry->frame() : nullptr;
  return frame != nullptr ? frame->group() : 0;
}

bool IsPictureRow(LayerRowKind kind) {
  return kind != LayerRowKind::kAll && kind != LayerRowKind::kFrame;
}

// The visibility a user's check change gives the layer.
uint8_t VisibilityAfterCheck(LayerRowKind kind, uint8_t visibility, bool checked) {
  // A "Template" layer has two rows sharing one visibility value, so each of them changes its own
  // bit and carries the other over. With both bits set, unchecking the "Template" row leaves
  // kShowMask alone. The watermark and gold have a single row and switch both bits together, while
  // frames use plain 1 and 0.
  switch (kind) {
    case LayerRowKind::kTemplate:
      return checked ? uint8_t((visibility & kShowMask) | kShowPicture)
                     : uint8_t(visibility & kShowMask);
    case LayerRowKind::kMask:
      return checked ? uint8_t((visibility & kShowPicture) | kShowMask)
                     : uint8_t(visibility & kShowPicture);
    case LayerRowKind::kWaterMark:
    case LayerRowKind::kGold:
      return checked ? uint8_t(kShowPicture | kShowMask) : 0;
    case LayerRowKind::kFrame:
      return checked ? 1 : 0;
    case LayerRowKind::kAll:
      break;
  }
  return visibility;
}

// Checked when the layer shows what the row stands for.
bool CheckedByVisibility(LayerRowKind kind, uint8_t visibility) {
  switch (kind) {
    case LayerRowKind::kTemplate:
      return (visibility & kShowPicture) != 0;
    case LayerRowKind::kMask:
      return (visibility & kShowMask) != 0;
    case LayerRowKind::kWaterMark:
    case LayerRowKind::kGold:
      return (visibility & (kShowPicture | kShowMask)) != 0;
    case LayerRowKind::kFrame:
      return visibility != 0;
    case LayerRowKind::kAll:
      break;
  }
  return false;
}

}  // namespace

std::optional<LayerRowKind> RowKindOf(const LayerEntry& entry, LayerPart part) {
  const PictureLayer* picture = entry.picture();
  // A layer with this name is settled inside this block: if the requested part is not loaded the
  // answer is no row, and the later name tests are not tried.
  if (picture != nullptr && picture->name() == kTemplateName) {
    const int loaded = picture->LoadedState();
    if (part == LayerPart::kPicture && (loaded & kHasPicture) != 0) return LayerRowKind::kTemplate;
    if (part == LayerPart::kMask && (loaded & kHasMask) != 0) return LayerRowKind::kMask;
    return std::nullopt;
  }
  // The other layers have one row, listed as their main picture.
  if (part != LayerPart::kPicture) return std::nullopt;
  if (entry.frame() != nullptr) return LayerRowKind::kFrame;
  if (picture == nullptr) return std::nullopt;
  if (picture->name() == kWaterMarkName) return LayerRowKind::kWaterMark;
  if (picture->name() == kGoldName) return LayerRowKind::kGold;
  return std::nullopt;
}

std::string LayerWindowModel::Title() {
  return LookupText("Layer", "Layer Window");
}

std::vector<LayerColumn> LayerWindowModel::Columns() {
  const std::pair<const char*, int> columns[] = {{"Show", 50}, {"Layer", 60}, {"left", 40},
                                                 {"top", 40},  {"Width", 50}, {"Height", 50}};
  std::vector<LayerColumn> out;
  for (const auto& [title, width] : columns) out.push_back({LookupText("Layer", title), width});
  return out;
}

std::pair<int32_t, int32_t> LayerWindowModel::ListSize(int32_t client_width,
                                                       int32_t client_height) {
  return {client_width - 10, client_height - 10};
}

void LayerWindowModel::SetPageSize(uint32_t width, uint32_t height) {
  // An unchanged size returns early, which spares the widget a redraw. With an empty list the new
  // size is only stored, and AllRow picks it up when the next row is added.
  if (width == page_width_ && height == page_height_) return;
  page_width_ = width;
  page_height_ = height;
  if (!rows_.empty() && rows_[0].kind == LayerRowKind::kAll) {
    WriteGeometry(rows_[0]);
    Changed();
  }
}

void LayerWindowModel::Changed() const {
  if (changed_) changed_();
}

LayerRow LayerWindowModel::AllRow() const {
  LayerRow row;
  row.kind = LayerRowKind::kAll;
  row.name = RowName(LayerRowKind::kAll);
  WriteGeometry(row);
  return row;
}

// The entry must have a layer, because the check state is read from its visibility. The colour is
// set for frames only; other rows keep the default.
LayerRow LayerWindowModel::MakeRow(LayerEntry* entry, LayerRowKind kind) const {
  LayerRow row;
  row.kind = kind;
  row.entry = entry;
  row.part = kind == LayerRowKind::kMask ? LayerPart::kMask : LayerPart::kPicture;
  if (const PhotoFrame* frame = entry->frame()) {
    // Clamping keeps the letter within the known groups, so a frame with group 0 is named like one
    // in group 1.
    row.name = "Group " + GroupLetter(std::clamp<uint32_t>(frame->group(), 1, kPhotoGroupCount));
    row.colour = frame->colour();
  } else {
    row.name = RowName(kind);
  }
  row.checked = CheckedByVisibility(kind, entry->layer()->visibility());
  WriteGeometry(row);
  return row;
}

void LayerWindowModel::WriteGeometry(LayerRow& row) const {
  if (row.kind == LayerRowKind::kAll) {
    row.width = std::to_string(page_width_);
    row.height = std::to_string(page_height_);
    return;
  }
  // Rows that are neither "All" nor a frame return here with their number columns untouched, which
  // leaves them empty.
  if (row.kind != LayerRowKind::kFrame || row.entry == nullptr) return;
  const Rect& r = row.entry->layer()->page_rect();
  row.left = std::to_string(r.left);
  row.top = std::to_string(r.top);
  // Subtracting in 64 bits keeps far-apart edges from overflowing: -2000000000 to 2000000000 gives
  // 4000000000.
  row.width = std::to_string(int64_t(r.right) - r.left);
  row.height = std::to_string(int64_t(r.bottom) - r.top);
}

void LayerWindowModel::LayerWindowRebuild(LayerEntry* first) {
  // The guard lasts to the end of the function, so updating_ is still set while Changed runs the
  // handler.
  Updating updating(*this);
  rows_.clear();
  // Frames are collected separately because their order follows the printer's rule, not the row
  // kind alone.
  std::vector<LayerRow> frames;
  for (LayerEntry* e = first; e != nullptr; e = e->next()) {
    for (LayerPart part : kBothParts) {
      std::optional<LayerRowKind> kind = RowKindOf(*e, part);
      if (!kind) continue;
      (*kind == LayerRowKind::kFrame ? frames : rows_).push_back(MakeRow(e, *kind));
    }
  }
  // The enum's order is the display order. A stable sort keeps rows of equal kind in the order of
  // the entry chain.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const LayerRow& a, const LayerRow& b) { return a.kind < b.kind; });
  // The 720M keeps lower groups first; elsewhere the frames stay in stacking order.
  if (printer_ == kPrinter720M)
    std::stable_sort(frames.begin(), frames.end(),
                     [](const LayerRow& a, const LayerRow& b) { return GroupOf(a) < GroupOf(b); });
  rows_.insert(rows_.end(), std::make_move_iterator(frames.begin()),
               std::make_move_iterator(frames.end()));
  // Inserted after the sorting so that it lands at index 0, where SetPageSize and ApplyCheck look
  // for it. When no entry produced a row, the list stays empty.
  if (!rows_.empty()) rows_.insert(rows_.begin(), AllRow());
  Changed();
}

// Returns the index of the first row that the new one must precede, or the end. For a mask with
// rows All, Template and a frame, the scan passes the first two and stops at index 2.
std::size_t LayerWindowModel::PlaceFor(const LayerRow& row) const {
  std::unordered_set<const LayerEntry*> below;
  // Collects the entries beneath the new frame by walking back along the chain, so the entry must
  // already be linked in. If B lies between A and C, only A is in the set, and B is placed after A
  // and before C.
  if (row.kind == LayerRowKind::kFrame)
    for (const LayerEntry* e = row.entry->previous(); e != nullptr; e = e->previous())
      below.insert(e);
  auto goes_before = [&](const LayerRow& existing) {
    if (existing.kind != row.kind) return existing.kind < row.kind;
    if (row.kind != LayerRowKind::kFrame) return true;
    if (printer_ == kPrinter720M && GroupOf(existing) != GroupOf(row))
      return GroupOf(existing) < GroupOf(row);
    return below.count(existing.entry) != 0;
  };
  std::size_t place = 0;
  while (place < rows_.size() && goes_before(rows_[place])) ++place;
  return place;
}

void LayerWindowModel::LayerWindowAddRows(LayerEntry* entry, LayerPart part) {
  if (entry == nullptr || entry->layer() == nullptr) return;
  std::optional<LayerRowKind> kind = RowKindOf(*entry, part);
  if (!kind) return;
  Updating updating(*this);
  // The "All" row has to exist before PlaceFor runs, so that the new row is placed after it.
  if (rows_.empty()) rows_.push_back(AllRow());
  // Frames are told apart by their entry, the single-layer rows by their kind.
  auto existing = std::find_if(rows_.begin(), rows_.end(), [&](const LayerRow& r) {
    return r.kind == *kind && (*kind != LayerRowKind::kFrame || r.entry == entry);
  });
  if (existing != rows_.end()) {
    LayerRow fresh = MakeRow(entry, *kind);
    // MakeRow takes the check from the layer's visibility; a refreshed row is checked regardless,
    // whereas a new row keeps what the visibility gave.
    fresh.checked = true;
    *existing = std::move(fresh);
  } else {
    LayerRow row = MakeRow(entry, *kind);
    // std::move is only a cast here and insert takes a reference, so PlaceFor still reads an
    // intact row whichever argument is evaluated first.
    rows_.insert(rows_.begin() + std::ptrdiff_t(PlaceFor(row)), std::move(row));
  }
  Changed();
}

void LayerWindowModel::LayerWindowAddRows(LayerEntry* entry) {
  for (LayerPart part : kBothParts) LayerWindowAddRows(entry, part);
}

void LayerWindowModel::RemoveRows(LayerEntry* entry, std::optional<LayerPart> part) {
  if (entry == nullptr) return;
  Updating updating(*this);
  std::erase_if(rows_,
                [&](const LayerRow& r) { return r.entry == entry && (!part || r.part == *part); });
  // Once the last layer row is gone the "All" row goes too, so the list is either empty or has at
  // least one layer row.
  if (rows_.size() == 1 && rows_[0].kind == LayerRowKind::kAll) rows_.clear();
  Changed();
}

void LayerWindowModel::LayerWindowRemoveRows(LayerEntry* entry, LayerPart part) {
  RemoveRows(entry, part);
}

void LayerWindowModel::LayerWindowRemoveRows(LayerEntry* entry) {
  RemoveRows(entry, std::nullopt);
}

void LayerWindowModel::LayerWindowClear() {
  Updating updating(*this);
  rows_.clear();
  Changed();
}

void LayerWindowModel::RefreshGeometry(const LayerEntry* entry) {
  bool any = false;
  for (LayerRow& r : rows_) {
    // The "All" row has a null entry, so without the null test a null argument would match it.
    if (r.entry != entry || entry == nullptr) continue;
    WriteGeometry(r);
    any = true;
  }
  if (any) Changed();
}

void LayerWindowModel::UserSetChecked(std::size_t row, bool checked) {
  // The equality test also stops a widget from echoing a state the row already holds, which
  // matters because ApplyCheck notifies after its guard has ended.
  if (updating_ || row >= rows_.size() || rows_[row].checked == checked) return;
  if (rows_[row].kind != LayerRowKind::kAll) {
    ApplyCheck(row, checked);
    return;
  }
  rows_[row].checked = checked;
  Changed();
  // Unchecking "All" changes that row alone; the layers keep their visibility.
  if (!checked) return;
  // Each row this turns on goes through the user's rule in turn, so the last unlocked layer
  // checked this way ends up selected.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].kind != LayerRowKind::kAll && !rows_[i].checked) ApplyCheck(i, true);
}

void LayerWindowModel::ApplyCheck(std::size_t row, bool checked) {
  // Entry and kind are copied first because the change handler and the listener run arbitrary code
  // that may alter rows_.
  LayerEntry* entry = rows_[row].entry;
  const LayerRowKind kind = rows_[row].kind;
  {
    Updating updating(*this);
    rows_[row].checked = checked;
    // Unchecking one layer means not all are shown, so "All" is cleared as well. Checking the last
    // remaining layer does not set it again.
    if (!checked && rows_[0].kind == LayerRowKind::kAll) rows_[0].checked = false;
  }
  Changed();
  if (entry == nullptr || entry->layer() == nullptr) return;
  Layer* layer = entry->layer();
  // The visibility is stored before the listener is called, so the listener already sees the new
  // value.
  layer->SetVisibility(VisibilityAfterCheck(kind, layer->visibility(), checked));
  if (listener_ != nullptr) listener_->LayerVisibilityChanged(entry, checked);
}

std::vector<MenuItem> LayerWindowModel::RowMenu(std::size_t row) const {
  if (row >= rows_.size() || !IsPictureRow(rows_[row].kind)) return {};
  return {{LookupText("Layer", "Delete"), command::kMessageDeleteLayer}};
}

void LayerWindowModel::RowMenuChosen(std::size_t row, int command) {
  // An empty menu covers both an index past the end and a row that offers no deletion, so rows_ is
  // indexed only after this test. The row itself stays until the removal methods are called.
  if (command != command::kMessageDeleteLayer || RowMenu(row).empty()) return;
  if (listener_ != nullptr) listener_->LayerDeleteRequested(rows_[row].entry);
}

bool LayerWindowModel::RefersTo(const LayerEntry* entry) const {
  // The null test keeps the "All" row, whose entry is null, from counting as a match.
  return entry != nullptr && std::any_of(rows_.begin(), rows_.end(),
                                         [&](const LayerRow& r) { return r.entry == entry; });
}

// The kind is needed because a "Template" entry can have two rows. A null entry with kAll finds
// the "All" row.
int LayerWindowModel::RowOf(const LayerEntry* entry, LayerRowKind kind) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].entry == entry && rows_[i].kind == kind) return int(i);
  return -1;
}

}  // namespace lumo
