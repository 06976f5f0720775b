#pragma once
// A main frame built as the program builds it, with its dialogs answered by the test: the New
// dialog returns a queued choice, the file dialogs a queued path, and messages are recorded.

#include <gtest/gtest.h>

#include <QAction>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/main_frame.h"
#include "imaging/picture_codec.h"
#include "settings/localisation.h"
#include "settings/startup.h"
#include "tests/support/fake_settings.h"
#include "tests/support/qt_application.h"
#include "tests/support/test_support.h"

namespace lumo::test {

class FrameTest : public ::testing::Test {
 public:
  ui::MainFrame* frame() const { return frame_.get(); }
  void TearDown() override {
    frame_.reset();
    SetLocalisationFile(std::string());
  }

  // The frame, its dialogs answered from the queues below, after its creation handler.
  ui::MainFrame& MakeFrame() {
    auto settings = std::make_unique<FakeSettings>();
    settings->values[kTemporaryPathValue] = scratch_.path().string();
    frame_ = std::make_unique<ui::MainFrame>(std::move(settings));
    ui::FrameDialogs& d = frame_->dialogs();
    d.new_document = [this](QWidget*, int number) -> std::optional<NewDocumentChoice> {
      offered_numbers_.push_back(number);
      if (new_answers_.empty()) return std::nullopt;
      NewDocumentChoice choice = new_answers_.front();
      new_answers_.pop_front();
      return choice;
    };
    d.file = [this](QWidget*, const FileRequest& request) -> std::optional<std::string> {
      file_titles_.push_back(request.title);
      file_proposals_.push_back(request.proposed_name);
      if (file_answers_.empty()) return std::nullopt;
      std::string path = file_answers_.front();
      file_answers_.pop_front();
      return path;
    };
    d.message = [this](QWidget*, const std::string& text, const std::string&, MessageButtons) {
      messages_.push_back(text);
      return MessageAnswer::kOk;
    };
    d.save_quality = [](QWidget*, uint8_t) { return std::optional<uint8_t>(); };
    d.preview = [](QWidget*, EditorWindow&) {};
    d.check_template = [this](QWidget*, const std::vector<Finding>& findings,
                              const std::function<void(const Finding&)>& select) {
      checked_findings_.push_back(findings);
      for (const Finding& f : findings)
        if (f.frame) select(f);
    };
    d.save_anyway = [this](QWidget*, const std::string& text, const std::string&,
                           const std::string&, const std::string&) {
      save_warnings_.push_back(text);
      return save_anyway_;
    };
    d.save_changes = [this](QWidget*, const std::string& text, const std::string& caption) {
      save_questions_.push_back(text + " / " + caption);
      if (save_changes_answers_.empty()) return UnsavedAnswer::kDiscard;
      const UnsavedAnswer answer = save_changes_answers_.front();
      save_changes_answers_.pop_front();
      return answer;
    };
    d.temporary_path = [](QWidget*, SettingsStore*) {};
    d.about = [](QWidget*) {};
    d.format_converter = [this](QWidget* parent) { format_converter_parents_.push_back(parent); };
    d.download = [this](QWidget*, SettingsStore*) { ++downloads_; };
    d.open_help = [this](const std::string& path) { help_paths_.push_back(path); };
    frame_->Create();
    return *frame_;
  }

  // New with the dialog answering this printer, paper and orientation.
  void NewDocument(int32_t printer, int32_t paper = 0, int32_t orientation = 1,
                   const std::string& name = "Card") {
    new_answers_.push_back(
        {name, PrinterModel(printer), PaperKind(paper), Orientation(orientation)});
    frame_->HandleCommand(40001);
  }

  std::string PictureFile(const std::string& name, int width, int height) {
    const std::string path = scratch_.File(name);
    PlainPicture picture = MakePhotoLike(width, height, 24);
    auto bytes = EncodePicture(PictureTypeFromName(name), picture.image(), 90);
    EXPECT_TRUE(bytes) << bytes.error();
    if (bytes) {
      EXPECT_TRUE(WriteFileBytes(path, *bytes));
    }
    return path;
  }

  // The menu item's state (the first action carrying the number).
  bool MenuEnabled(int command) const {
    const auto actions = frame_->ActionsFor(command);
    return !actions.empty() && actions.front()->isEnabled();
  }
  bool MenuChecked(int command) const {
    const auto actions = frame_->ActionsFor(command);
    return !actions.empty() && actions.front()->isChecked();
  }

  ScratchFolder scratch_;
  std::unique_ptr<ui::MainFrame> frame_;
  std::deque<NewDocumentChoice> new_answers_;
  std::deque<std::string> file_answers_;
  std::vector<int> offered_numbers_;
  std::vector<std::string> file_titles_;
  std::vector<std::string> file_proposals_;  // each file dialog's proposed name
  std::vector<std::string> messages_;
  int downloads_ = 0;
  std::vector<std::string> help_paths_;
  std::vector<QWidget*> format_converter_parents_;
  // Every Check Template dialog's findings (its stand-in selects each finding's frame in turn),
  // every question before Save and its answer.
  std::vector<std::vector<Finding>> checked_findings_;
  std::vector<std::string> save_warnings_;
  bool save_anyway_ = false;
  // Every "Save changes to NAME?" and the answers queued for them (Discard when none is left).
  std::vector<std::string> save_questions_;
  std::deque<UnsavedAnswer> save_changes_answers_;
};

}  // namespace lumo::test
