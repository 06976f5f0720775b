/*
 * Answers what an editor, a save or a Template Maker asks of its surroundings, by handing it to
 * the frame or to the document's own view. Dialogs run through the frame's dialogs() with the
 * frame as parent. Requests to an editor's view end in an unchecked cast to the editor widget, so
 * template_maker_ must be set before a Template Maker's view is used. The view is held by a
 * QPointer, which turns null when the widget is destroyed; view requests then do nothing.
 */
#include "app/ui/frame_editor_host.h"

#include "app/ui/editor_view.h"
#include "app/ui/main_frame.h"
#include "editor/editor_window.h"
#include "editor/unsaved_changes.h"
#include "templatemaker/template_maker.h"

namespace lumo::ui {

void FrameEditorHost::EnableCommand(int command, bool enabled) {
  frame_.EnableCommand(command, enabled);
}

void FrameEditorHost::CheckCommand(int command, bool checked) {
  frame_.CheckCommand(command, checked);
}

void FrameEditorHost::SetStatusText(int pane, const std::string& text) {
  frame_.SetStatusText(pane, text);
}

MessageAnswer FrameEditorHost::ShowMessage(const std::string& text, const std::string& caption,
                                           MessageButtons buttons) {
  return frame_.dialogs().message(&frame_, text, caption, buttons);
}

std::optional<std::string> FrameEditorHost::AskOpenFile(const std::string& title,
                                                        const std::vector<FileFilter>& filters) {
  return frame_.dialogs().file(&frame_, {.title = title, .filters = filters});
}

// Unlike AskFileName, this proposes no name and leaves last_chosen_path_ alone.
std::optional<std::string> FrameEditorHost::AskSaveFile(const std::string& title,
                                                        const std::vector<FileFilter>& filters) {
  return frame_.dialogs().file(&frame_, {.title = title, .filters = filters, .save = true});
}

void FrameEditorHost::SetCursorShape(CursorShape cursor) {
  if (view_ && !template_maker_) SetEditorCursor(view_, cursor);
}

void FrameEditorHost::SetBusy(bool busy) {
  frame_.SetBusy(busy);
}

void FrameEditorHost::Repaint() {
  // update() belongs to every QWidget, so the Template Maker's view needs no cast;
  // RepaintEditorView would take it for an editor widget.
  if (view_ && template_maker_)
    view_->update();
  else if (view_)
    RepaintEditorView(view_);
}

void FrameEditorHost::DrawOutline(const Rect& window_rect) {
  if (view_ && !template_maker_) DrawEditorOutline(view_, window_rect);
}

std::optional<int> FrameEditorHost::ShowContextMenu(const std::vector<MenuItem>& items, int32_t x,
                                                    int32_t y) {
  // Nothing is returned without a menu having been shown, so a caller must not count on a choice.
  if (!view_ || template_maker_) return std::nullopt;
  return RunEditorMenu(view_, items, x, y);
}

LayerWindowModel* FrameEditorHost::layer_window() {
  // The host keeps no rows of its own: the pointer leads to the frame's and is never null.
  return &frame_.layer_rows();
}

PrinterModel FrameEditorHost::current_printer() const {
  return frame_.current_printer();
}

std::string FrameEditorHost::document_name() const {
  return frame_.document_name();
}

std::pair<int32_t, int32_t> FrameEditorHost::document_area_size() const {
  // The Template Maker's page fits the whole area: the Layer window is hidden while it is active.
  if (template_maker_) return frame_.document_area_size();
  // Only the size is passed on, not where the free part lies within the document area.
  const Rect free = frame_.FreeDocumentArea();
  return {free.Width(), free.Height()};
}

void FrameEditorHost::OpenTemplateMaker(PrinterModel printer, PaperKind paper,
                                        Orientation orientation) {
  // Message 55055, sent to the frame and handled before this returns.
  frame_.OpenTemplateMaker(
      TemplateMakerRequest{Index(printer), Index(paper), int16_t(Index(orientation))});
}

// Asks for the name to save under, starting from a proposal built from the current file, the
// editor's name and the extension. The pattern "*.w4a" gives the extension "w4a"; a pattern that
// does not begin with "*." gives an empty one. Choosing a name saves nothing yet, so file_path_
// stays as it was.
std::optional<std::string> FrameEditorHost::AskFileName(const std::string& title,
                                                        const std::string& filter_description,
                                                        const std::string& filter_pattern) {
  // The kind's pattern is "*.ext".
  const std::string extension =
      filter_pattern.rfind("*.", 0) == 0 ? filter_pattern.substr(2) : std::string();
  // Without an editor, as in a Template Maker window, the proposal is made from an empty name.
  const std::string name = editor_ != nullptr ? editor_->name() : std::string();
  std::optional<std::string> path = frame_.dialogs().file(
      &frame_, {.title = title,
                .filters = {{filter_description, filter_pattern}},
                .save = true,
                .proposed_name = ProposedSavePath(file_path_, name, extension)});
  // When the dialog returns nothing, the earlier choice stays, so the return value alone tells
  // whether a name was chosen this time.
  if (path) last_chosen_path_ = *path;
  return path;
}

std::optional<uint8_t> FrameEditorHost::AskQuality(uint8_t quality) {
  return frame_.dialogs().save_quality(&frame_, quality);
}

// The SaveHost form of the message: just an OK button, and the answer is dropped.
void FrameEditorHost::ShowMessage(const std::string& text, const std::string& caption) {
  frame_.dialogs().message(&frame_, text, caption, MessageButtons::kOk);
}

void FrameEditorHost::ShowFailure(const std::string& text, const std::string& caption,
                                  const std::string& path, const std::string& reason) {
  // With path "/tmp/a.w4a" and reason "disk full", the text is followed by a blank line,
  // "/tmp/a.w4a:" and "disk full" on the next line. An empty reason leaves out the path as well.
  const std::string detail = reason.empty() ? std::string() : "\n\n" + path + ":\n" + reason;
  frame_.dialogs().message(&frame_, text + detail, caption, MessageButtons::kOk);
}

bool FrameEditorHost::AskSaveAnyway(const std::string& text, const std::string& caption,
                                    const std::string& save_anyway, const std::string& cancel) {
  return frame_.dialogs().save_anyway(&frame_, text, caption, save_anyway, cancel);
}

}  // namespace lumo::ui
