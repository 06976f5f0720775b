// The context menus and what their items do: deleting with the photo groups' order, rotating a
// picture layer, locking, and moving a frame to another group.
#include <algorithm>

#include "document/geometry.h"
#include "editor/commands.h"
#include "editor/editor_support.h"
#include "editor/editor_window.h"
#include "editor/layer_window_model.h"
#include "settings/localisation.h"

namespace lumo {

namespace {

MenuItem Item(const char* english, int command) {
  return MenuItem{LookupText("Menu", english), command};
}

uint32_t HighestGroup(const TemplateDocument& doc) {
  uint32_t highest = 0;
  for (const LayerEntry* e = doc.first(); e != nullptr; e = e->next())
    if (const PhotoFrame* frame = e->frame()) highest = std::max(highest, frame->group());
  return highest;
}

}  // namespace

std::vector<MenuItem> EditorWindow::ContextMenuFor(const LayerEntry& entry) const {
  std::vector<MenuItem> items;
  const PhotoFrame* frame = entry.frame();
  if (frame == nullptr) {
    items.push_back(Item("Delete", command::kContextDelete));
    items.push_back(Item("Rotate 90", command::kContextRotate90));
    items.push_back(Item("Rotate -90", command::kContextRotateMinus90));
    return items;
  }
  items.push_back(Item("Delete", command::kContextDelete));
  items.push_back(Item("Copy", command::kContextCopy));
  if (printer_ == kPrinterKxR900 && document_) {
    const uint32_t group = frame->group();
    uint32_t highest = HighestGroup(*document_);
    const bool shared = CountFramesOfGroup(*document_, group) > 1;
    // A lone frame may only leave the highest group, or the groups below would have a gap.
    if (shared) highest = std::min(highest + 1, kPhotoGroupCount);
    // With frames in groups 1 and 2, a frame that shares group 1 is offered groups 2 and 3, since
    // highest was raised to 3. A frame alone in group 2 is offered only group 1, and one alone in
    // group 1 gets no grouping item because group 2 still stands above it.
    if (shared || group == highest) {
      for (uint32_t n = 1; n <= highest; ++n) {
        if (n == group) continue;
        const std::string text = "Grouping " + GroupLetter(n);
        // Commands run on from kContextGroupA in group order, so group 3 becomes kContextGroupA +
        // 2; the group command numbers must stay consecutive.
        items.push_back(Item(text.c_str(), command::kContextGroupA + int(n) - 1));
      }
    }
  }
  if (entry.layer()->locked())
    items.push_back(Item("Unlock", command::kContextUnlock));
  else
    items.push_back(Item("Lock", command::kContextLock));
  return items;
}

void EditorWindow::RightButtonDown(const MouseEvent& event) {
  // During a drag the click is ignored, because HitTest can change the selection and resets
  // outline rectangles that the drag is still using.
  if (!document_ || drag_code_ != editing::kHitNothing) return;
  const LayerEntry* before = document_->selected();
  const editing::HitCode code = HitTest(event.x, event.y, MouseButton::kRight);
  if (document_->selected() != before) host_.Repaint();
  std::vector<MenuItem> items;
  // HitTest has already selected the layer under the pointer, so the menu is built for that layer
  // and not for the one selected before the click.
  if (code != editing::kHitNothing && document_->selected() != nullptr)
    items = ContextMenuFor(*document_->selected());
  else if (printer_ == kPrinterKxR900)
    items.push_back(Item("Lumo  Template Maker", command::kContextTemplateMaker));
  if (items.empty()) return;
  if (std::optional<int> chosen = host_.ShowContextMenu(items, event.x, event.y))
    HandleCommand(*chosen);
}

void EditorWindow::DeleteSelected(LayerEntry* entry) {
  if (!document_) return;
  if (entry == nullptr) entry = document_->selected();
  if (entry == nullptr || !document_->IsInList(entry)) return;
  if (const char* refusal = GroupRemovalRefusal(*document_, *entry)) {
    host_.ShowMessage(LookupText("Error", refusal), LookupText("Error", "Warnning"),
                      MessageButtons::kOk);
    return;
  }
  const PhotoFrame* frame = entry->frame();
  // The group number is read while the entry is still in the document; after DeleteLayer the frame
  // pointer is only compared with null, never followed.
  const uint32_t group = frame != nullptr ? frame->group() : 0;
  if (entry->picture() != nullptr) UpdateFitCommands(false);
  // Rows go first, while the entry they stand for is still in the document's list.
  if (LayerWindowModel* rows = LayerWindow()) rows->LayerWindowRemoveRows(entry);
  document_->DeleteLayer(entry);
  if (frame != nullptr) GroupLeft(group);
  host_.Repaint();
  AfterRecordedChange();
  host_.SetStatusText(1, "");
  host_.SetStatusText(2, "");
}

void EditorWindow::RotateSelected(QuarterTurn turn) {
  if (!document_) return;
  LayerEntry* selected = document_->selected();
  if (selected == nullptr || selected->picture() == nullptr) return;
  Layer* layer = selected->layer();
  const uint8_t before = layer->rotation();
  // The sum is taken in int and wrapped to 0 to 3: a layer at 3 given a turn of 1 becomes 4 % 4 =
  // 0.
  const uint8_t after = uint8_t((before + uint8_t(turn)) % 4);
  const bool recorded = undo_->Record(UndoRecord::RotationChanged(*selected, before, after));
  layer->SetRotation(after);
  document_->MarkViewStale();
  host_.Repaint();
  if (recorded) AfterRecordedChange();
}

void EditorWindow::LockSelected(LayerLock lock) {
  if (!document_) return;
  LayerEntry* selected = document_->selected();
  if (selected == nullptr) return;
  // Locking leaves the selection in place. Later left clicks pass over the layer in HitTest, while
  // a right click still finds it, which is how Unlock is reached.
  selected->layer()->SetLocked(lock == LayerLock::kLocked);
  // Neither is recorded for undo, but both are saved.
  changed_ = true;
  document_->MarkViewStale();
  host_.Repaint();
}

void EditorWindow::MoveToGroup(uint32_t group) {
  if (!document_ || !IsPhotoGroup(group)) return;
  LayerEntry* selected = document_->selected();
  if (selected == nullptr || selected->frame() == nullptr) return;
  PhotoFrame* frame = selected->frame();
  // Rows are removed under the old group and added again only after SetGroup and the new
  // rectangle, so they are rebuilt from the frame's final state.
  if (LayerWindowModel* rows = LayerWindow()) rows->LayerWindowRemoveRows(selected);
  // An empty group has no model, so its first frame keeps its own shape.
  const LayerEntry* model = FirstFrameOfGroup(*document_, group);
  if (model != nullptr && model != selected) {
    // The frame takes the shape of the group it joins.
    const Rect& other = model->layer()->page_rect();
    const double w2 = double(int64_t(other.right) - other.left);
    const double h2 = double(int64_t(other.bottom) - other.top);
    if (w2 > 0 && h2 > 0) {
      Rect r = frame->page_rect();
      // A wide model fixes the width and derives the height: a 400 by 200 model gives a frame 300
      // wide a height of 300 * 0.5 = 150. Tall and square models keep the height and derive the
      // width. The top left corner stays in both cases.
      if (h2 < w2)
        r.bottom =
            ClampToInt32(r.top + int64_t(TruncateToInt32((int64_t(r.right) - r.left) * (h2 / w2))));
      else
        r.right = ClampToInt32(r.left +
                               int64_t(TruncateToInt32((int64_t(r.bottom) - r.top) * (w2 / h2))));
      frame->SetPageRect(r);
    }
  }
  frame->SetGroup(group);
  changed_ = true;
  document_->MarkViewStale();
  if (LayerWindowModel* rows = LayerWindow()) rows->LayerWindowAddRows(selected);
  EnableNextGroup(group);
  host_.Repaint();
}

}  // namespace lumo
