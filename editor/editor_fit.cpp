// Fitting a picture layer to the page, the half turn of the whole page, and the page picture's
// place in the window.
#include "document/geometry.h"
#include "editor/editor_window.h"
#include "editor/layer_window_model.h"

namespace lumo {

namespace {

// The fitting commands' own rounding, which differs from the placement of a new picture.
int32_t Round(double x) {
  return TruncateToInt32(x + 0.5);
}
int32_t Half(double x) {
  return TruncateToInt32((x + 1.0) * 0.5);
}

Rect FitRect(FitMode mode, double W, double H, double w, double h) {
  auto across = [&](int32_t s) {  // full width, centred vertically
    const int32_t top = Half(H - s);
    return Rect{0, top, TruncateToInt32(W), ClampToInt32(int64_t(top) + s)};
  };
  auto down = [&](int32_t s) {  // full height, centred horizontally
    const int32_t left = Half(W - s);
    return Rect{left, 0, ClampToInt32(int64_t(left) + s), TruncateToInt32(H)};
  };
  switch (mode) {
    case FitMode::kWidth:
      return across(Round(W / w * h));
    case FitMode::kHeight:
      return down(Round(H / h * w));
    case FitMode::kPage: {
      const double fx = W / w, fy = H / h;
      return fx > fy ? across(Round(h * fx)) : down(Round(w * fy));
    }
    case FitMode::kOneToOne: {
      const int32_t left = Half(W - w), top = Half(H - h);
      return Rect{left, top, ClampToInt32(int64_t(left) + int64_t(w)),
                  ClampToInt32(int64_t(top) + int64_t(h))};
    }
  }
  return {};
}

}  // namespace

bool EditorWindow::FitLayer(LayerEntry* entry, FitMode mode) {
  if (!document_ || entry == nullptr || !document_->IsInList(entry)) return false;
  PictureLayer* picture = entry->picture();
  if (picture == nullptr) return false;
  // A "Template" layer holding only its mask is placed by the mask's size.
  std::optional<std::pair<int32_t, int32_t>> size = picture->PictureSize();
  if (!size) size = picture->MaskSize();
  if (!size || size->first <= 0 || size->second <= 0) return false;
  const PageSize page = document_->GetPageSize();
  if (page.width == 0 || page.height == 0) return false;

  const Rect before = picture->page_rect();
  const Rect after = FitRect(mode, page.width, page.height, size->first, size->second);
  (void)undo_->Record(UndoRecord::PageRectChanged(*entry, before, after));
  picture->SetPageRect(after);
  document_->MarkViewStale();
  return true;
}

bool EditorWindow::FitSelected(FitMode mode) {
  if (!document_ || !FitLayer(document_->selected(), mode)) return false;
  host_.Repaint();
  AfterRecordedChange();
  return true;
}

void EditorWindow::RotatePage180Command() {
  if (!document_ || !document_->RotatePage180()) return;
  // Every frame moved.
  if (LayerWindowModel* rows = LayerWindow())
    for (const LayerEntry* e = document_->first(); e != nullptr; e = e->next())
      rows->RefreshGeometry(e);
  host_.Repaint();
  AfterRecordedChange();
}

void EditorWindow::Resize(int32_t client_width, int32_t client_height) {
  CentreView(view_origin_, client_width, client_height);
}

}  // namespace lumo
