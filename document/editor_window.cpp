/*
 * Sets up an editor's document and view and takes them down in a fixed order. Open normalises the
 * page choice, creates the document, fits the page into the host's area and shows the zoom in the
 * status line. WindowSize builds on the view rectangle that Open leaves behind.
 */
#include "document/editor_window.h"

#include <cmath>
#include <cstdio>

#include "app/localisation.h"
#include "document/commands.h"
#include "document/geometry.h"

namespace lumo {

EditorWindow::EditorWindow(EditorHost& host, MemoryManager* memory)
    : host_(host), memory_(memory), undo_(std::make_unique<UndoHistory>(memory)) {}

// The document goes first: its entries may be parked in the history.
EditorWindow::~EditorWindow() {
  document_.reset();
  undo_.reset();
}

bool EditorWindow::Open(int32_t printer, int32_t paper, int32_t orientation,
                        const std::string& title) {
  printer_ = NormalisePrinter(printer);
  paper_ = NormalisePaper(paper);
  orientation_ = NormaliseOrientation(orientation);
  title_ = title;
  document_ = std::make_unique<TemplateDocument>(memory_, printer_);

  PageSize page = PageSizeTable::Lookup(printer_, paper_, orientation_);
  auto [cw, ch] = host_.document_area_size();
  // The smaller ratio wins, so the whole page fits. An area of 1020 by 860 and a page of 2000 by
  // 1000 give 0.5 and 0.8; the zoom is 0.5 and the view 1000 by 500.
  double zoom = std::min((cw - 20) / double(page.width), (ch - 60) / double(page.height));
  view_origin_ = {0, 0, TruncateToInt32(page.width * zoom), TruncateToInt32(page.height * zoom)};
  document_->SetDisplayScale(zoom);

  char pane[64];
  std::snprintf(pane, sizeof pane, "\t%2.0f %%", zoom * 100);
  host_.SetStatusText(0, pane);
  host_.EnableCommand(command::kRotate180, true);
  host_.EnableCommand(command::kRotate180Button, true);

  if (!document_->SetPageSize(page.width, page.height)) {
    document_.reset();
    return false;
  }
  // The history is attached only after the page size was accepted, so a failed Open leaves neither
  // a document nor a link to the history.
  document_->SetUndoHistory(undo_.get());
  return true;
}

std::pair<int32_t, int32_t> EditorWindow::WindowSize() const {
  return {view_origin_.Width() + 50, view_origin_.Height() + 60};
}

// A new change ends the chance to redo, so the two commands are switched together.
void EditorWindow::AfterRecordedChange() {
  host_.EnableCommand(command::kUndo, true);
  host_.EnableCommand(command::kRedo, false);
}

}  // namespace lumo

// Bodies still to be written.
namespace lumo {
void EditorWindow::Activate() {}
void EditorWindow::Undo() {}
void EditorWindow::Redo() {}
bool EditorWindow::HandleCommand(int) { return false; }
void EditorWindow::ShowLayerStatus(const LayerEntry*, bool) {}
}  // namespace lumo
