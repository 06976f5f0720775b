/*
 * Runs a document window from opening through command routing to undo and redo. Open chooses the
 * zoom and creates the document; until it has succeeded, Undo, Redo and Activate return at once.
 * HandleCommand turns command numbers into method calls. Undo and Redo let the document replay a
 * step, then hand the result to AfterReplay, which brings the Layer window's rows and the menu
 * commands into line with the changed list. Activate refreshes the host's rows, commands and
 * status panes from this document.
 */
#include "editor/editor_window.h"

#include <cmath>
#include <cstdio>

#include "document/geometry.h"
#include "editor/commands.h"
#include "editor/editor_support.h"
#include "editor/layer_window_model.h"
#include "settings/localisation.h"

namespace lumo {

// The history exists from construction, the document only from Open on. That is why methods here
// test document_ but use undo_ without a test.
EditorWindow::EditorWindow(EditorHost& host, MemoryManager* memory)
    : host_(host), memory_(memory), undo_(std::make_unique<UndoHistory>(memory)) {}

// The document goes first: its entries may be parked in the history.
EditorWindow::~EditorWindow() {
  // The Layer window must not keep rows that point into this document.
  if (LayerWindowModel* rows = document_ ? host_.layer_window() : nullptr) {
    // The Layer window may be showing another document's rows, so it is cleared only when it
    // refers to an entry of this one. Entries parked in the history count too, since they are
    // destroyed along with it.
    bool ours = false;
    for (const LayerEntry* e = document_->first(); e != nullptr && !ours; e = e->next())
      ours = rows->RefersTo(e);
    for (const auto& parked : undo_->parked()) ours = ours || rows->RefersTo(parked.get());
    if (ours) rows->LayerWindowClear();
  }
  document_.reset();
  undo_.reset();
}

Status EditorWindow::Open(PrinterModel printer, PaperKind paper, Orientation orientation,
                          const std::string& title) {
  printer_ = NormalisePrinter(printer);
  paper_ = NormalisePaper(paper);
  orientation_ = NormaliseOrientation(orientation);
  title_ = title;
  name_ = host_.document_name();
  document_ = std::make_unique<TemplateDocument>(memory_, printer_);

  PageSize page = PageSizeTable::Lookup(printer_, paper_, orientation_);
  auto [cw, ch] = host_.document_area_size();
  // The tighter direction decides, after margins of 20 and 60. A 1600 x 2400 page in an 820 x 660
  // area gives min(800 / 1600, 600 / 2400) = 0.25, hence a 400 x 600 view and a 450 x 660 window.
  double zoom = std::min((cw - 20) / double(page.width), (ch - 60) / double(page.height));
  if (std::isfinite(fixed_zoom_) && fixed_zoom_ > 0) zoom = fixed_zoom_;
  view_origin_ = {0, 0, TruncateToInt32(page.width * zoom), TruncateToInt32(page.height * zoom)};
  document_->SetDisplayScale(zoom);

  ShowZoom();
  host_.EnableCommand(command::kRotate180, true);

  // On failure the document is dropped again, so the window is back in the state that the
  // document_ tests elsewhere catch. The history is linked only after success.
  if (Status made = document_->SetPageSize(page.width, page.height); !made) {
    document_.reset();
    return made;
  }
  document_->SetUndoHistory(undo_.get());
  return Status::Ok();
}

std::pair<int32_t, int32_t> EditorWindow::WindowSize() const {
  return {view_origin_.Width() + 50, view_origin_.Height() + 60};
}

// For new edits only. Undo and Redo set the two commands themselves, because after a replay both
// can be available.
void EditorWindow::AfterRecordedChange() {
  changed_ = true;
  host_.EnableCommand(command::kUndo, true);
  host_.EnableCommand(command::kRedo, false);
}

void EditorWindow::ShowZoom() {
  if (!document_) return;
  char pane[64];
  std::snprintf(pane, sizeof pane, "\t%2.0f %%", document_->zoom() * 100);
  host_.SetStatusText(0, pane);
}

LayerWindowModel* EditorWindow::LayerWindow() {
  LayerWindowModel* rows = host_.layer_window();
  if (rows == nullptr || !document_) return rows;
  // Page size and printer are copied in on each call, before the caller touches any rows, so the
  // rows do not work with values left by another document.
  const PageSize page = document_->GetPageSize();
  rows->SetPageSize(page.width, page.height);
  rows->SetPrinter(host_.current_printer());
  return rows;
}

void EditorWindow::ShowLayerStatus(const LayerEntry* entry) {
  const Layer* layer = entry != nullptr ? entry->layer() : nullptr;
  if (layer == nullptr) {
    host_.SetStatusText(1, "");
    host_.SetStatusText(2, "");
    return;
  }
  if (const PhotoFrame* frame = entry->frame()) {
    // Appended, not "\t" + name: GCC 12 at -O3 warns falsely (-Wrestrict) on that operator.
    host_.SetStatusText(1, std::string(1, '\t').append(GroupName(frame->group())));
    host_.SetStatusText(2, LookupText(kStatusSection, kFrameHelp));
    return;
  }
  const std::string& name = layer->name();
  // The template layer holds both the page picture and its mask, so the pane names both instead of
  // showing the layer's own name.
  host_.SetStatusText(1, "\t" + (name == kTemplateName ? std::string("Template & Mask") : name));
  host_.SetStatusText(2, name == kWaterMarkName ? "" : LookupText(kStatusSection, kPictureHelp));
}

void EditorWindow::Activate() {
  if (!document_) return;
  if (LayerWindowModel* rows = LayerWindow()) rows->LayerWindowRebuild(document_->first());
  UpdateGroupCommands();
  host_.EnableCommand(command::kUndo, undo_->CanUndo());
  host_.EnableCommand(command::kRedo, undo_->CanRedo());
  host_.EnableCommand(command::kTemplateMaker, printer_ == kPrinterKxR900);
  ShowZoom();
  ShowLayerStatus(document_->selected());
}

void EditorWindow::GroupLeft(uint32_t group) {
  // Call this after the entry has left the list; while it is still there it counts itself and
  // nothing is disabled. The group's own add command stays as it is.
  if (!document_ || !IsPhotoGroup(group) || CountFramesOfGroup(*document_, group) > 0) return;
  // Group n has the command kAddGroupA + n - 1. When group 2 empties, the loop starts at n = 3,
  // which is kAddGroupA + 2.
  for (uint32_t n = group + 1; n <= kPhotoGroupCount; ++n)
    host_.EnableCommand(command::kAddGroupA + int(n) - 1, false);
}

const char* EditorWindow::RedoRefusal() const {
  // The record after the current position is the one a redo would replay. With CurrentDistance 0
  // and NewestDistance 1, record 1 is examined; at position 1 nothing is left to redo, so there is
  // nothing to refuse.
  const int next = undo_->CurrentDistance() + 1;
  if (!document_ || next > undo_->NewestDistance()) return nullptr;
  const UndoRecord* record = undo_->RecordAt(next);
  if (record == nullptr || record->action != UndoAction::kDeleted || record->entry == nullptr)
    return nullptr;
  return GroupRemovalRefusal(*document_, *record->entry);
}

// Runs after the document has made the step, because the group counts, the selection and the
// history position are read in their new state.
void EditorWindow::AfterReplay(const UndoReplay& replay, ReplayDirection direction) {
  const bool undo = direction == ReplayDirection::kUndo;
  LayerWindowModel* rows = LayerWindow();
  LayerEntry* entry = replay.entry;
  const PhotoFrame* frame = entry != nullptr ? entry->frame() : nullptr;
  const UndoAction action = replay.action;
  // These two actions mirror each other: undoing an addition and redoing a deletion both take the
  // entry out, while redoing an addition and undoing a deletion both put it back. Comparing
  // (action is kAdded) with undo tells the two cases apart.
  const bool added_or_deleted = action == UndoAction::kAdded || action == UndoAction::kDeleted;
  if (entry == nullptr || entry->layer() == nullptr) {
    // The half turn moved every frame.
    for (const LayerEntry* e = document_->first(); rows != nullptr && e != nullptr; e = e->next())
      rows->RefreshGeometry(e);
  } else if (added_or_deleted && (action == UndoAction::kAdded) == undo) {
    // The entry left the list.
    if (rows != nullptr) rows->LayerWindowRemoveRows(entry);
    if (frame != nullptr) GroupLeft(frame->group());
  } else if (added_or_deleted) {
    // The entry came back.
    if (rows != nullptr) rows->LayerWindowAddRows(entry);
    if (frame != nullptr) EnableNextGroup(frame->group());
  } else if (action == UndoAction::kPicturesReplaced) {
    // Only the template layer has separate picture and mask rows to drop. If LoadedState has just
    // the mask bit, the picture row goes and the mask row stays; an entry without a picture object
    // counts as 0 and loses both.
    if (rows != nullptr && entry->layer()->name() == kTemplateName) {
      const int loaded = entry->picture() != nullptr ? entry->picture()->LoadedState() : 0;
      if ((loaded & kHasPicture) == 0) rows->LayerWindowRemoveRows(entry, LayerPart::kPicture);
      if ((loaded & kHasMask) == 0) rows->LayerWindowRemoveRows(entry, LayerPart::kMask);
    }
    if (rows != nullptr && !undo) rows->LayerWindowAddRows(entry);
  } else if (rows != nullptr) {
    // Rectangles, a group's sizes or a rotation changed.
    rows->RefreshGeometry(entry);
    // The step has already moved the position. Undoing record 3 leaves CurrentDistance at 2, so
    // the record is at 2 + 1; redoing it leaves 3, so nothing is added. A group resize lists every
    // frame it touched, and each needs its row refreshed.
    if (const UndoRecord* record = undo_->RecordAt(undo_->CurrentDistance() + (undo ? 1 : 0)))
      if (const auto* frames = std::get_if<GroupResizeList>(&record->payload))
        for (const GroupResizeItem& item : *frames) rows->RefreshGeometry(item.entry);
  }
  // Fitting applies to the selection, which the replay may have changed.
  const LayerEntry* selected = document_->selected();
  UpdateFitCommands(selected != nullptr && selected->picture() != nullptr);
}

void EditorWindow::Undo() {
  if (!document_) return;
  const UndoReplay replay = document_->UndoStep();
  if (!replay.replayed) return;
  AfterReplay(replay, ReplayDirection::kUndo);
  // Undoing back to the saved state still leaves the document marked as changed.
  changed_ = true;
  host_.Repaint();
  // Position 0 still has a record to undo; below 0 there is none.
  host_.EnableCommand(command::kUndo, undo_->CurrentDistance() >= 0);
  host_.EnableCommand(command::kRedo, true);
}

void EditorWindow::Redo() {
  if (!document_) return;
  // Redoing such a deletion would leave a gap in the photo groups, which no file may have.
  if (const char* refusal = RedoRefusal()) {
    host_.ShowMessage(LookupText("Error", refusal), LookupText("Error", "Warnning"),
                      MessageButtons::kOk);
    // Nothing was replayed, so the history position and both commands stay as they were.
    return;
  }
  const UndoReplay replay = document_->RedoStep();
  if (!replay.replayed) return;
  AfterReplay(replay, ReplayDirection::kRedo);
  changed_ = true;
  host_.Repaint();
  host_.EnableCommand(command::kUndo, true);
  host_.EnableCommand(command::kRedo, undo_->CanRedo());
}

bool EditorWindow::HandleCommand(int id) {
  using namespace command;
  const int routed = CommandOf(id);
  // The group commands must stay numbered consecutively in group order, here and in the context
  // menu block below: kAddGroupA + 2 becomes group 3.
  if (routed >= kAddGroupA && routed < kAddGroupA + int(kPhotoGroupCount)) {
    AddPhotoGroupCommand(uint32_t(routed - kAddGroupA + 1));
    return true;
  }
  if (routed >= kContextGroupA && routed < kContextGroupA + int(kPhotoGroupCount)) {
    MoveToGroup(uint32_t(routed - kContextGroupA + 1));
    return true;
  }
  switch (routed) {
    case kUndo:
      Undo();
      return true;
    case kRedo:
      Redo();
      return true;
    // True means that the command belongs to the editor, not that it succeeded. The add commands'
    // Status is dropped, so a failed load also returns true.
    case kAddTemplate:
      (void)AddTemplateCommand();
      return true;
    case kAddMask:
      (void)AddMaskCommand();
      return true;
    case kAddWatermark:
      (void)AddWatermarkCommand();
      return true;
    case kAddGold:
      (void)AddGoldCommand();
      return true;
    case kFitWidth:
      FitSelected(FitMode::kWidth);
      return true;
    case kFitHeight:
      FitSelected(FitMode::kHeight);
      return true;
    case kFitPage:
      FitSelected(FitMode::kPage);
      return true;
    case kOneToOne:
      FitSelected(FitMode::kOneToOne);
      return true;
    case kRotate180:
      RotatePage180Command();
      return true;
    case kDeleteKey:
      DeleteSelected();
      return true;
    case kLeftKey:
    case kRightKey:
    case kUpKey:
    case kDownKey:
      // ArrowKey gets the id as it came in, not the number that CommandOf made of it.
      ArrowKey(id);
      return true;
    case kContextCopy:
      CopyPhotoFrame(document_ ? document_->selected() : nullptr);
      return true;
    case kContextRotate90:
      RotateSelected(QuarterTurn::kClockwise);
      return true;
    case kContextRotateMinus90:
      RotateSelected(QuarterTurn::kCounterClockwise);
      return true;
    case kContextLock:
      LockSelected(LayerLock::kLocked);
      return true;
    case kContextUnlock:
      LockSelected(LayerLock::kUnlocked);
      return true;
    case kTemplateMaker:
      host_.OpenTemplateMaker(printer_, paper_, orientation_);
      return true;
    default:
      return false;
  }
}

}  // namespace lumo
