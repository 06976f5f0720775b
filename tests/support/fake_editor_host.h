#pragma once
// A recording EditorHost: every call is kept so tests can check what the editor asked for, and
// the answers to dialogs, messages and menus are queued by the test.

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/editor_host.h"

namespace lumo::test {

class FakeEditorHost : public EditorHost {
 public:
  struct Message {
    std::string text;
    std::string caption;
  };

  // Answers, taken in order; an empty queue answers Cancel / nothing / OK.
  std::deque<std::optional<std::string>> open_answers;
  std::deque<std::optional<std::string>> save_answers;
  std::deque<std::optional<int>> menu_answers;
  std::deque<MessageAnswer> message_answers;

  // What the editor did.
  std::map<int, bool> enabled;  // last state per command
  std::set<int> switched;       // commands the editor itself switched
  std::map<int, bool> checked;
  std::string status[3];
  std::vector<Message> messages;
  std::vector<std::string> dialog_titles;
  std::vector<std::vector<FileFilter>> dialog_filters;
  std::vector<std::vector<MenuItem>> menus;
  std::vector<Rect> outlines;  // every DrawOutline call, in order
  CursorShape cursor = kCursorArrow;
  int busy_depth = 0;
  int repaints = 0;
  std::vector<std::vector<int>> template_maker_requests;

  // What the editor reads.
  LayerWindowModel* layer_window_model = nullptr;
  PrinterModel printer = kPrinterKxR900;
  std::string name = "Unknown 1";
  std::pair<int32_t, int32_t> area{836, 1284};

  // A command's key and button follow it, as they do in the frame.
  bool IsEnabled(int command) const {
    auto it = enabled.find(lumo::command::CommandOf(command));
    return it != enabled.end() && it->second;
  }
  bool WasSet(int command) const { return switched.count(lumo::command::CommandOf(command)) != 0; }

  void EnableCommand(int command, bool on) override {
    enabled[lumo::command::CommandOf(command)] = on;
    switched.insert(lumo::command::CommandOf(command));
  }
  void CheckCommand(int command, bool on) override { checked[command] = on; }
  void SetStatusText(int pane, const std::string& text) override {
    if (pane >= 0 && pane < 3) status[pane] = text;
  }
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons) override {
    messages.push_back({text, caption});
    if (message_answers.empty())
      return buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kOk;
    MessageAnswer a = message_answers.front();
    message_answers.pop_front();
    return a;
  }
  std::optional<std::string> AskOpenFile(const std::string& title,
                                         const std::vector<FileFilter>& filters) override {
    return Answer(open_answers, title, filters);
  }
  std::optional<std::string> AskSaveFile(const std::string& title,
                                         const std::vector<FileFilter>& filters) override {
    return Answer(save_answers, title, filters);
  }
  void SetCursorShape(CursorShape shape) override { cursor = shape; }
  void SetBusy(bool on) override { busy_depth += on ? 1 : -1; }
  void Repaint() override { ++repaints; }
  void DrawOutline(const Rect& rect) override { outlines.push_back(rect); }
  std::optional<int> ShowContextMenu(const std::vector<MenuItem>& items, int32_t,
                                     int32_t) override {
    menus.push_back(items);
    if (menu_answers.empty()) return std::nullopt;
    std::optional<int> a = menu_answers.front();
    menu_answers.pop_front();
    return a;
  }
  LayerWindowModel* layer_window() override { return layer_window_model; }
  PrinterModel current_printer() const override { return printer; }
  std::string document_name() const override { return name; }
  std::pair<int32_t, int32_t> document_area_size() const override { return area; }
  // Recorded as the three indices.
  void OpenTemplateMaker(PrinterModel p, PaperKind paper, Orientation orientation) override {
    template_maker_requests.push_back({Index(p), Index(paper), Index(orientation)});
  }

 private:
  std::optional<std::string> Answer(std::deque<std::optional<std::string>>& queue,
                                    const std::string& title,
                                    const std::vector<FileFilter>& filters) {
    dialog_titles.push_back(title);
    dialog_filters.push_back(filters);
    if (queue.empty()) return std::nullopt;
    std::optional<std::string> a = queue.front();
    queue.pop_front();
    return a;
  }
};

}  // namespace lumo::test
