// Hit tests, hover cursors, dragging and nudging, and the enabling of the group and fitting
// commands.
#include <algorithm>

#include "document/geometry.h"
#include "editor/commands.h"
#include "editor/editor_drag.h"
#include "editor/editor_window.h"
#include "editor/layer_window_model.h"
#include "imaging/view_render.h"

namespace lumo {

using namespace editing;

namespace {

Rect Shifted(const Rect& r, int32_t ox, int32_t oy) {
  return Rect{ClampToInt32(int64_t(r.left) + ox), ClampToInt32(int64_t(r.top) + oy),
              ClampToInt32(int64_t(r.right) + ox), ClampToInt32(int64_t(r.bottom) + oy)};
}

// Page-relative view rectangle to window coordinates.
Rect ToWindow(const Rect& view_origin, const Rect& r) {
  return Shifted(r, view_origin.left, view_origin.top);
}

// Pending rectangles of the dragged frame's group for a new outline; nothing when one of them
// would leave the view area.
std::optional<std::vector<std::pair<LayerEntry*, Rect>>> GroupResizePreview(
    const TemplateDocument& doc, const LayerEntry& dragged, HitCode code, const Rect& outline,
    int32_t view_width, int32_t view_height) {
  std::vector<std::pair<LayerEntry*, Rect>> pending;
  // A picture layer gets an empty list, not nullopt, which MouseMove would take as a refusal.
  if (dragged.frame() == nullptr) return pending;
  // The factors compare the new outline with view_rect, which a resize leaves alone until
  // FinishDrag. They are thus measured from the size at button down, and truncation does not build
  // up over many moves: 100 wide grown to 150 gives fx 1.5 however many steps it took.
  const Rect& before = dragged.layer()->view_rect();
  const double fx = double(WidthOf(outline)) / double(WidthOf(before));
  const double fy = double(HeightOf(outline)) / double(HeightOf(before));
  for (LayerEntry* mate : GroupMates(doc, dragged)) {
    Rect r = PendingRect(code, mate->layer()->view_rect(), fx, fy);
    if (!InsideView(r, view_width, view_height)) return std::nullopt;
    pending.emplace_back(mate, r);
  }
  return pending;
}

}  // namespace

// Besides answering, this changes state: it may set the cursor, outline rectangles and, outside
// the handle case, the selection. A left press tries the selected layer's handles first, even
// where another layer covers them. A right press skips handles and also finds locked layers, so
// their menu can be opened.
HitCode EditorWindow::HitTest(int32_t x, int32_t y, MouseButton button) {
  if (!document_) return kHitNothing;
  const bool right = button == MouseButton::kRight;
  TemplateDocument& doc = *document_;
  if (LayerEntry* selected = doc.selected(); !right && selected != nullptr) {
    Layer* layer = selected->layer();
    if (!layer->locked()) {
      if (HitCode code = HandleAt(ToWindow(view_origin_, layer->view_rect()), x, y);
          code != kHitNothing) {
        host_.SetCursorShape(CursorFor(code));
        layer->SetOutlineRect(layer->view_rect());
        return code;
      }
    }
  }
  // Walks from the top of the stack down, so of overlapping layers the uppermost visible one is
  // taken.
  for (LayerEntry* e = doc.last(); e != nullptr; e = e->previous()) {
    Layer* layer = e->layer();
    if (layer->visibility() == 0 || (!right && layer->locked())) continue;
    layer->SetOutlineRect(layer->view_rect());
    if (BodyHit(ToWindow(view_origin_, layer->view_rect()), x, y)) {
      host_.SetCursorShape(kCursorMove);
      doc.SelectEntry(e);
      ShowLayerStatus(e);
      UpdateFitCommands(e->picture() != nullptr);
      return kHitBody;
    }
  }
  // A miss deselects, and the fitting commands go off with it.
  doc.SelectEntry(nullptr);
  UpdateFitCommands(false);
  ShowLayerStatus(nullptr);
  return kHitNothing;
}

void EditorWindow::LeftButtonDown(const MouseEvent& event) {
  if (!document_) return;
  const LayerEntry* before = document_->selected();
  drag_code_ = HitTest(event.x, event.y, MouseButton::kLeft);
  // The paint shows the selection frame; a new selection needs it painted where it now is.
  if (document_->selected() != before) host_.Repaint();
  drawn_outlines_.clear();
  if (drag_code_ == kHitNothing) return;
  LayerEntry* selected = document_->selected();
  stored_x_ = event.x;
  stored_y_ = event.y;
  // FinishDrag compares the result with these, since a body drag overwrites view_rect as it goes
  // and the old place would otherwise be lost.
  rect_before_drag_ = selected->layer()->view_rect();
  page_before_drag_ = selected->layer()->page_rect();
  // The painted selection frame is the first outline the drag erases.
  drawn_outlines_.emplace_back(selected, ToWindow(view_origin_, rect_before_drag_));
  // The mates' outlines start equal to their view rectangles, so a press released without a move
  // leaves FinishDrag nothing to change in them.
  for (LayerEntry* mate : GroupMates(*document_, *selected))
    mate->layer()->SetOutlineRect(mate->layer()->view_rect());
  if (event.shift) {
    const Rect& outline = selected->layer()->outline_rect();
    // An empty side would divide by zero here or give a ratio that RatioStep cannot divide by, so
    // the ratio then stays invalid. A layer 200 wide and 100 high gives 0.5.
    if (WidthOf(outline) > 0 && HeightOf(outline) > 0) {
      aspect_ratio_ = double(HeightOf(outline)) / double(WidthOf(outline));
      ratio_valid_ = true;
    }
    // MouseMove and FinishDrag go by this flag and not by the key's later state.
    shift_held_ = true;
  }
}

void EditorWindow::MouseMove(const MouseEvent& event) {
  if (!document_) return;
  LayerEntry* selected = document_->selected();
  if (drag_code_ == kHitNothing) {
    if (selected == nullptr || selected->layer()->locked()) return;
    const Rect r = ToWindow(view_origin_, selected->layer()->view_rect());
    HitCode code = HandleAt(r, event.x, event.y);
    if (code == kHitNothing && BodyHit(r, event.x, event.y)) code = kHitBody;
    if (code != kHitNothing) host_.SetCursorShape(CursorFor(code));
    return;
  }
  // The drag is on but the button is up, so the release never reached LeftButtonUp.
  if (!event.left_button || selected == nullptr) {
    AbandonDrag();
    return;
  }
  const int32_t dx = ClampToInt32(int64_t(stored_x_) - event.x);
  const int32_t dy = ClampToInt32(int64_t(stored_y_) - event.y);
  if (dx == 0 && dy == 0) return;
  host_.SetCursorShape(CursorFor(drag_code_));

  Layer* layer = selected->layer();
  auto [view_width, view_height] = ViewAreaSize(*document_);
  DragInput in{drag_code_, layer->outline_rect(), dx, dy, layer->confined(), view_width,
               view_height};
  std::vector<std::pair<const LayerEntry*, Rect>> next;

  if (drag_code_ == kHitBody) {
    DragStep step = MoveStep(in);
    layer->SetOutlineRect(step.outline);
    layer->SetViewRect(step.outline);
    // Advancing by the cut distance, and not to the mouse, keeps the layer from turning back while
    // the pointer is still beyond the border.
    stored_x_ = ClampToInt32(int64_t(stored_x_) + step.moved_x);
    stored_y_ = ClampToInt32(int64_t(stored_y_) + step.moved_y);
    next.emplace_back(selected, ToWindow(view_origin_, step.outline));
  } else if (shift_held_ && ratio_valid_ && IsCorner(drag_code_)) {
    Rect outline = RatioStep(in, aspect_ratio_);
    layer->SetOutlineRect(outline);
    // The stored position jumps to the corner itself, so the next distance is measured from the
    // corner and not from the point where the handle was grabbed.
    ViewPoint corner = MovingCorner(drag_code_, ToWindow(view_origin_, outline));
    stored_x_ = corner.x;
    stored_y_ = corner.y;
    next.emplace_back(selected, ToWindow(view_origin_, outline));
  } else {
    DragStep step = ResizeStep(in);
    auto pending = GroupResizePreview(*document_, *selected, drag_code_, step.outline, view_width,
                                      view_height);
    if (!pending) return;  // refused: this move's change is dropped, the stored position kept
    layer->SetOutlineRect(step.outline);
    stored_x_ = ClampToInt32(int64_t(stored_x_) + step.moved_x);
    stored_y_ = ClampToInt32(int64_t(stored_y_) + step.moved_y);
    next.emplace_back(selected, ToWindow(view_origin_, step.outline));
    for (auto& [mate, rect] : *pending) {
      mate->layer()->SetOutlineRect(rect);
      next.emplace_back(mate, ToWindow(view_origin_, rect));
    }
  }
  RedrawOutlines(std::move(next));
}

void EditorWindow::LeftButtonUp(const MouseEvent&) {
  if (!document_ || drag_code_ == kHitNothing) return;
  LayerEntry* selected = document_->selected();
  // The outlines are erased before FinishDrag asks for a repaint, and EndDrag comes last because
  // FinishDrag still reads drag_code_ and shift_held_.
  EraseOutlines();
  if (selected != nullptr) FinishDrag(*selected);
  EndDrag();
}

void EditorWindow::FinishDrag(LayerEntry& entry) {
  Layer* layer = entry.layer();
  const Rect after = layer->outline_rect();
  std::vector<LayerEntry*> mates = GroupMates(*document_, entry);
  // Mates take part only in a plain resize. A move or a Shift resize concerns the entry alone, and
  // the mates' outlines are put back to their view rectangles.
  const bool group_resize =
      entry.frame() != nullptr && !shift_held_ && drag_code_ != kHitBody && !mates.empty();
  bool recorded = false;
  // Only where the moved layers were and are now does the view change.
  Rect redraw = rect_before_drag_;
  // The rectangles are applied first so the record can keep the page rectangles they gave.
  if (group_resize) {
    GroupResizeList list{{&entry, rect_before_drag_, after, true, page_before_drag_, {}}};
    bool changed = after != rect_before_drag_;
    for (LayerEntry* mate : mates) {
      Layer* m = mate->layer();
      // Each mate's view and page rectangles are read here, before the loop below overwrites them;
      // page_after stays empty until that loop has run.
      list.push_back({mate, m->view_rect(), m->outline_rect(), true, m->page_rect(), {}});
      changed = changed || list.back().before != list.back().after;
      redraw = UnionOf(redraw, m->view_rect());
    }
    layer->SetViewRect(after);
    for (LayerEntry* mate : mates) {
      mate->layer()->SetViewRect(mate->layer()->outline_rect());
      redraw = UnionOf(redraw, mate->layer()->view_rect());
    }
    for (GroupResizeItem& item : list) item.page_after = item.entry->layer()->page_rect();
    // A click on a handle changes nothing and leaves Redo alone.
    if (changed) recorded = undo_->Record(UndoRecord::GroupResize(entry, std::move(list)));
  } else {
    layer->SetViewRect(after);
    // A click without movement leaves the rectangle as it was and adds no undo record.
    if (after != rect_before_drag_)
      recorded = undo_->Record(UndoRecord::ViewRectChanged(entry, rect_before_drag_, after,
                                                           page_before_drag_, layer->page_rect()));
    for (LayerEntry* mate : mates) mate->layer()->SetOutlineRect(mate->layer()->view_rect());
  }
  if (LayerWindowModel* rows = LayerWindow(); rows != nullptr && entry.frame() != nullptr) {
    rows->RefreshGeometry(&entry);
    for (const LayerEntry* mate : mates) rows->RefreshGeometry(mate);
  }
  document_->MarkViewStale(UnionOf(redraw, layer->view_rect()));
  host_.Repaint();
  if (recorded) AfterRecordedChange();
}

// Setting the outlines back to view_rect cancels a resize, since view_rect was not changed yet. A
// body drag stays where it had got to.
void EditorWindow::AbandonDrag() {
  EraseOutlines();
  if (LayerEntry* selected = document_->selected()) {
    selected->layer()->SetOutlineRect(selected->layer()->view_rect());
    for (LayerEntry* mate : GroupMates(*document_, *selected))
      mate->layer()->SetOutlineRect(mate->layer()->view_rect());
  }
  EndDrag();
  // A move has already placed the layer; the paint shows it with its handles again.
  document_->MarkViewStale();
  host_.Repaint();
}

// Resets only the drag's own fields; callers first settle outlines and rectangles. Until
// drag_code_ is back at kHitNothing, ArrowKey and RightButtonDown do nothing.
void EditorWindow::EndDrag() {
  drag_code_ = kHitNothing;
  aspect_ratio_ = 0.0;
  ratio_valid_ = false;
  shift_held_ = false;
}

// Draws only the difference between the two sets. An outline in both, such as a mate whose
// rectangle truncated to the same value, must be skipped, because a second exclusive-or draw would
// wipe it off the screen. Entry and rectangle must both match, so two layers with the same
// rectangle stay separate.
void EditorWindow::RedrawOutlines(std::vector<std::pair<const LayerEntry*, Rect>> next) {
  for (const auto& [entry, rect] : drawn_outlines_) {
    auto same = std::find(next.begin(), next.end(), std::make_pair(entry, rect));
    if (same == next.end()) host_.DrawOutline(rect);
  }
  for (const auto& item : next) {
    auto same = std::find(drawn_outlines_.begin(), drawn_outlines_.end(), item);
    if (same == drawn_outlines_.end()) host_.DrawOutline(item.second);
  }
  drawn_outlines_ = std::move(next);
}

void EditorWindow::EraseOutlines() {
  for (const auto& item : drawn_outlines_) host_.DrawOutline(item.second);
  drawn_outlines_.clear();
}

void EditorWindow::ArrowKey(int command) {
  // Ignored during a drag, which still holds rectangles from before the nudge.
  if (!document_ || drag_code_ != kHitNothing) return;
  LayerEntry* selected = document_->selected();
  if (selected == nullptr) return;
  struct Nudge {
    int key;
    int32_t dx, dy;
  };
  static constexpr Nudge kNudges[] = {{command::kLeftKey, -1, 0},
                                      {command::kRightKey, 1, 0},
                                      {command::kUpKey, 0, -1},
                                      {command::kDownKey, 0, 1}};
  const Nudge* nudge = std::find_if(std::begin(kNudges), std::end(kNudges),
                                    [command](const Nudge& n) { return n.key == command; });
  if (nudge == std::end(kNudges)) return;
  const int32_t dx = nudge->dx, dy = nudge->dy;
  Layer* layer = selected->layer();
  const Rect before = layer->view_rect();
  const Rect after = Shifted(before, dx, dy);
  // A frame must stay wholly on the page, so a nudge past the border is refused and not cut: a
  // frame with left at 0 does not move left. Picture layers have no such limit here.
  if (selected->frame() != nullptr) {
    auto [view_width, view_height] = ViewAreaSize(*document_);
    if (!InsideView(after, view_width, view_height)) return;
  }
  const Rect page_before = layer->page_rect();
  layer->SetOutlineRect(after);
  layer->SetViewRect(after);
  const bool recorded = undo_->Record(
      UndoRecord::ViewRectChanged(*selected, before, after, page_before, layer->page_rect()));
  document_->MarkViewStale(UnionOf(before, layer->view_rect()));
  host_.Repaint();
  if (recorded) AfterRecordedChange();
  if (LayerWindowModel* rows = LayerWindow(); rows != nullptr && selected->frame() != nullptr)
    rows->RefreshGeometry(selected);
}

void EditorWindow::UpdateGroupCommands() {
  const bool model0 = printer_ == kPrinterKxR900;
  for (int c : {command::kAddWatermark, command::kAddGold, command::kDownload})
    host_.EnableCommand(c, model0);

  // How many of the add-group commands (A first) are on.
  int open_groups = 1;
  if (document_ && document_->first() != nullptr && model0) {
    // Indexed directly by group number, which is why it has one slot more than there are groups;
    // larger numbers are skipped to stay inside the array.
    bool present[kPhotoGroupCount + 1] = {};
    for (const LayerEntry* e = document_->first(); e != nullptr; e = e->next())
      if (const PhotoFrame* frame = e->frame();
          frame != nullptr && frame->group() <= kPhotoGroupCount)
        present[frame->group()] = true;
    // The highest of the first three groups in use opens the next one: with groups 1 and 2 present
    // the result is 3, so the commands for A, B and C are on. Without frames, or under another
    // printer, only the first is on.
    open_groups = present[3] ? 4 : present[2] ? 3 : present[1] ? 2 : 1;
  }
  for (int n = 0; n < 4; ++n) host_.EnableCommand(command::kAddGroupA + n, n < open_groups);
  const LayerEntry* selected = document_ ? document_->selected() : nullptr;
  UpdateFitCommands(selected != nullptr && selected->picture() != nullptr);
}

// All four go together because FitLayer refuses an entry without a picture in any mode.
void EditorWindow::UpdateFitCommands(bool on) {
  for (int c : {command::kFitWidth, command::kFitHeight, command::kFitPage, command::kOneToOne})
    host_.EnableCommand(c, on);
}

}  // namespace lumo
