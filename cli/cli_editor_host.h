#pragma once
// The editor's host in the command-line tool: no windows, so the file dialogs answer with the
// paths the command was given, messages go to standard error, the command states are kept so that
// a command can be refused as the desktop program would grey it, and everything shown is dropped.

#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "cli/cli_report.h"
#include "editor/commands.h"
#include "editor/editor_host.h"
#include "platform/memory_manager.h"
#include "settings/localisation.h"
#include "settings/startup.h"

namespace lumo::cli {

class CliEditorHost : public EditorHost {
 public:
  explicit CliEditorHost(Reporter report) : report_(std::move(report)) {}

  // The answers of the next open dialogs, in order; an empty queue cancels.
  std::deque<std::string> open_answers;
  PrinterModel printer = kPrinterKxR900;
  std::string name;
  int messages = 0;
  // Where the "Success" box's text goes instead of standard error, when set.
  std::ostream* success_out = nullptr;

  void EnableCommand(int command, bool enabled) override {
    enabled_[lumo::command::CommandOf(command)] = enabled;
  }
  // As in the desktop program's frame, every document command starts greyed, and its key and
  // button follow it.
  bool IsEnabled(int command) const {
    auto it = enabled_.find(lumo::command::CommandOf(command));
    return it != enabled_.end() && it->second;
  }
  void CheckCommand(int, bool) override {}
  void SetStatusText(int, const std::string&) override {}
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons) override {
    ++messages;
    if (success_out != nullptr && caption == LookupText("Error", "Success")) {
      *success_out << text << "\n";
      return MessageAnswer::kOk;
    }
    report_.Say(text);
    return MessageAnswer::kOk;
  }
  std::optional<std::string> AskOpenFile(const std::string&,
                                         const std::vector<FileFilter>&) override {
    if (open_answers.empty()) return std::nullopt;
    std::string path = open_answers.front();
    open_answers.pop_front();
    return path;
  }
  std::optional<std::string> AskSaveFile(const std::string&,
                                         const std::vector<FileFilter>&) override {
    return std::nullopt;
  }
  void SetCursorShape(CursorShape) override {}
  void SetBusy(bool) override {}
  void Repaint() override {}
  void DrawOutline(const Rect&) override {}
  std::optional<int> ShowContextMenu(const std::vector<MenuItem>&, int32_t, int32_t) override {
    return std::nullopt;
  }
  LayerWindowModel* layer_window() override { return nullptr; }
  PrinterModel current_printer() const override { return printer; }
  std::string document_name() const override { return name; }
  // Nobody looks at the view: an area that keeps the display copies small.
  std::pair<int32_t, int32_t> document_area_size() const override { return {200, 300}; }
  void OpenTemplateMaker(PrinterModel, PaperKind, Orientation) override {}

 private:
  Reporter report_;
  std::map<int, bool> enabled_;
};

// The one memory manager of a command, in the system's temporary folder; null (and said so) when
// it cannot be started.
inline std::unique_ptr<MemoryManager> StartMemoryManager(const Reporter& report) {
  std::unique_ptr<MemoryManager> memory = CreateMemoryManager(nullptr, SystemTemporaryFolder());
  if (!memory)
    report.Reason(SwapFilePath(SystemTemporaryFolder()), "the memory manager cannot be started");
  return memory;
}
inline std::unique_ptr<MemoryManager> StartMemoryManager(const char* command, std::ostream& err) {
  return StartMemoryManager(Reporter(err, command));
}

}  // namespace lumo::cli
