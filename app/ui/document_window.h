#pragma once
// A document window of the frame: an editor's view in a sub-window of the document area. It owns
// the editor and the host the editor talks to; closing it asks the frame, which destroys it
// without a question.

#include <QMdiSubWindow>
#include <memory>

namespace lumo {
class EditorWindow;
}

namespace lumo::ui {

class FrameEditorHost;
class MainFrame;

class DocumentWindow : public QMdiSubWindow {
  Q_OBJECT

 public:
  DocumentWindow(MainFrame& frame, std::unique_ptr<FrameEditorHost> host,
                 std::unique_ptr<EditorWindow> editor);
  ~DocumentWindow() override;

  EditorWindow* editor() const { return editor_.get(); }
  FrameEditorHost& host() const { return *host_; }
  QWidget* view() const { return view_; }
  // Template Maker windows get menu 223 and take dropped files; they come later.
  bool is_template_maker() const { return false; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  MainFrame& frame_;
  // The editor talks to the host until it is gone, so the host is destroyed last.
  std::unique_ptr<FrameEditorHost> host_;
  std::unique_ptr<EditorWindow> editor_;
  QWidget* view_;
};

}  // namespace lumo::ui
