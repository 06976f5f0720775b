#pragma once
// What one editor document window gets from the frame: enabling, status panes, messages, file
// dialogs, the busy cursor and the Layer window go to the frame; painting, outlines, cursors and
// the context menu go to the document's own view.

#include <QPointer>
#include <QWidget>

#include "check/save_warning.h"
#include "editor/editor_host.h"
#include "editor/save_template.h"

namespace lumo {
class EditorWindow;
}

namespace lumo::ui {

class MainFrame;

class FrameEditorHost : public EditorHost, public SaveHost, public SaveWarningHost {
 public:
  explicit FrameEditorHost(MainFrame& frame) : frame_(frame) {}
  // A Template Maker window's view only paints; the editor's view also inverts outlines and
  // runs menus.
  void SetTemplateMakerView(bool template_maker) { template_maker_ = template_maker; }

  // The editor's view, once its window exists; until then painting requests are dropped.
  void SetView(QWidget* view) { view_ = view; }
  QWidget* view() const { return view_; }
  // The editor whose Save dialog proposes its name; none for a Template Maker.
  void SetEditor(const EditorWindow* editor) { editor_ = editor; }
  // The file the document was opened from or last saved to; empty for a new one.
  void SetFilePath(std::string path) { file_path_ = std::move(path); }
  const std::string& file_path() const { return file_path_; }
  // The name the last Save dialog returned.
  const std::string& last_chosen_path() const { return last_chosen_path_; }

  // EditorHost
  void EnableCommand(int command, bool enabled) override;
  void CheckCommand(int command, bool checked) override;
  void SetStatusText(int pane, const std::string& text) override;
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons) override;
  std::optional<std::string> AskOpenFile(const std::string& title,
                                         const std::vector<FileFilter>& filters) override;
  std::optional<std::string> AskSaveFile(const std::string& title,
                                         const std::vector<FileFilter>& filters) override;
  void SetCursorShape(CursorShape cursor) override;
  void SetBusy(bool busy) override;
  void Repaint() override;
  void DrawOutline(const Rect& window_rect) override;
  std::optional<int> ShowContextMenu(const std::vector<MenuItem>& items, int32_t x,
                                     int32_t y) override;
  LayerWindowModel* layer_window() override;
  PrinterModel current_printer() const override;
  std::string document_name() const override;
  std::pair<int32_t, int32_t> document_area_size() const override;
  void OpenTemplateMaker(PrinterModel printer, PaperKind paper, Orientation orientation) override;

  // SaveHost
  std::optional<std::string> AskFileName(const std::string& title,
                                         const std::string& filter_description,
                                         const std::string& filter_pattern) override;
  std::optional<uint8_t> AskQuality(uint8_t quality) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  // The box's text, then the file and what exactly went wrong.
  void ShowFailure(const std::string& text, const std::string& caption, const std::string& path,
                   const std::string& reason) override;

  // SaveWarningHost, and the errors this document's user chose to save anyway
  bool AskSaveAnyway(const std::string& text, const std::string& caption,
                     const std::string& save_anyway, const std::string& cancel) override;
  AcceptedErrors& accepted_errors() { return accepted_errors_; }

 private:
  AcceptedErrors accepted_errors_;
  MainFrame& frame_;
  QPointer<QWidget> view_;
  const EditorWindow* editor_ = nullptr;
  std::string file_path_;
  std::string last_chosen_path_;
  bool template_maker_ = false;
};

}  // namespace lumo::ui
