#pragma once
// A document window of the frame: an editor's view in a sub-window of the document area. It owns
// the editor and the host the editor talks to; its close box asks the frame, which asks about
// unsaved work before it destroys the window.

#include <QMdiSubWindow>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace lumo {
class EditorWindow;
class TemplateMaker;
}  // namespace lumo

namespace lumo::ui {

class FrameEditorHost;
class MainFrame;

class DocumentWindow : public QMdiSubWindow {
  Q_OBJECT

 public:
  DocumentWindow(MainFrame& frame, std::unique_ptr<FrameEditorHost> host,
                 std::unique_ptr<EditorWindow> editor);
  // A Template Maker window: menu 223 while it is active, and it takes dropped files.
  DocumentWindow(MainFrame& frame, std::unique_ptr<FrameEditorHost> host,
                 std::unique_ptr<TemplateMaker> maker);
  ~DocumentWindow() override;

  // Null for a Template Maker window.
  EditorWindow* editor() const { return editor_.get(); }
  TemplateMaker* template_maker() const { return maker_.get(); }
  FrameEditorHost& host() const { return *host_; }
  QWidget* view() const { return view_; }
  bool is_template_maker() const { return maker_ != nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The constructors' common part: `view` shown in the window, which then owns it.
  void ShowView(QWidget* view, const std::string& title, std::pair<int32_t, int32_t> size);

  MainFrame& frame_;
  // The editor talks to the host until it is gone, so the host is destroyed last.
  std::unique_ptr<FrameEditorHost> host_;
  std::unique_ptr<EditorWindow> editor_;
  std::unique_ptr<TemplateMaker> maker_;
  QWidget* view_;
};

}  // namespace lumo::ui
