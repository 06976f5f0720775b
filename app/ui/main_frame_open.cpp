// New, Open and Save: the dialogs are the frame's, the steps after them the core's.

#include <filesystem>
#include <optional>
#include <utility>

#include "app/ui/document_window.h"
#include "app/ui/frame_editor_host.h"
#include "app/ui/main_frame.h"
#include "check/save_warning.h"
#include "dialogs/file_filters.h"
#include "editor/editor_window.h"
#include "editor/new_document.h"
#include "editor/open_into_editor.h"
#include "editor/save_template.h"
#include "settings/localisation.h"

namespace lumo::ui {
namespace {

// The page-layout bridge's Save As dialog and message boxes, through the frame's dialogs.
class FramePageLayoutDialogs : public PageLayoutDialogs {
 public:
  // `from_path`: the file the document came from, whose folder the Save As dialog starts in.
  explicit FramePageLayoutDialogs(MainFrame& frame, std::string from_path = {})
      : frame_(frame), from_path_(std::move(from_path)) {}
  std::optional<std::string> AskSavePath(const std::vector<FileFilter>& filters, const std::string&,
                                         const std::string& proposed_name) override {
    std::string proposed = proposed_name;
    if (!from_path_.empty() && !proposed.empty())
      proposed = (std::filesystem::path(from_path_).parent_path() / proposed).string();
    // The single "*.vpg" filter makes the dialog add the extension to a bare name.
    std::optional<std::string> path = frame_.dialogs().file(
        &frame_, {.title = "Save As", .filters = filters, .save = true, .proposed_name = proposed});
    if (path) chosen_ = *path;
    return path;
  }
  const std::string& chosen() const { return chosen_; }
  void ShowBridgeMessage(const std::string& text, const std::string& caption) override {
    FrameDialogs& d = frame_.dialogs();
    if (d.warning)
      d.warning(&frame_, text, caption);
    else
      (void)d.message(&frame_, text, caption, MessageButtons::kOk);
  }

 private:
  MainFrame& frame_;
  std::string from_path_;
  std::string chosen_;
};

// While a page-layout file is read, the bridge gives the exact reason after its box: the box waits
// for it, so that it names the file and the reason after the bridge's text, as Open's boxes do.
class ImportDialogs : public FramePageLayoutDialogs {
 public:
  ImportDialogs(MainFrame& frame, std::string path)
      : FramePageLayoutDialogs(frame), path_(std::move(path)) {}
  void ShowBridgeMessage(const std::string& text, const std::string& caption) override {
    Flush();
    held_ = {text, caption};
  }
  void ReportDetail(const std::string& text) override {
    // The engine's reasons mostly name the file already.
    if (held_ && !text.empty())
      held_->first += "\n" + (text.find(path_) == std::string::npos ? path_ + ": " + text : text);
    Flush();
  }
  void Flush() {
    if (!held_) return;
    const auto [text, caption] = *std::exchange(held_, std::nullopt);
    FramePageLayoutDialogs::ShowBridgeMessage(text, caption);
  }

 private:
  std::string path_;
  std::optional<std::pair<std::string, std::string>> held_;
};

}  // namespace

void MainFrame::NewDocument() {
  std::optional<NewDocumentChoice> choice = dialogs_.new_document(this, document_counter_ + 1);
  if (!choice) return;
  // The editor reads the frame's printer and name while it is made.
  current_printer_ = choice->printer;
  document_name_ = choice->name;
  auto host = std::make_unique<FrameEditorHost>(*this);
  Result<std::unique_ptr<EditorWindow>> editor = CreateNewDocument(*host, memory_.get(), *choice);
  if (!editor) return;
  AddDocumentWindow(std::move(host), std::move(*editor));
  ++document_counter_;
}

void MainFrame::OpenDocument() {
  std::optional<std::string> path = dialogs_.file(
      this, {.title = LookupText("File", kOpenNaloFileTitle), .filters = OpenTemplateFilters()});
  if (!path) return;
  OpenFile(*path);
}

void MainFrame::OpenFile(const std::string& path) {
  auto host = std::make_unique<FrameEditorHost>(*this);
  OpenIntoEditorOutcome opened = OpenIntoEditor(*host, memory_.get(), path);
  ShowOpened(path, std::move(host), std::move(opened));
}

void MainFrame::OpenFile(OpenTemplateAhead& ahead) {
  auto host = std::make_unique<FrameEditorHost>(*this);
  OpenIntoEditorOutcome opened = OpenIntoEditor(*host, memory_.get(), ahead);
  ShowOpened(ahead.path(), std::move(host), std::move(opened));
}

void MainFrame::ShowOpened(const std::string& path, std::unique_ptr<FrameEditorHost> host,
                           OpenIntoEditorOutcome opened) {
  if (opened.page_layout) return ImportPageLayoutFile(path);
  if (!opened.editor) return;
  host->SetFilePath(path);
  AddDocumentWindow(std::move(host), std::move(opened.editor));
  ++document_counter_;
}

bool MainFrame::SaveDocument(DocumentWindow* window) {
  if (window == nullptr) return false;
  if (TemplateMaker* maker = window->template_maker()) return maker->SaveChanges();
  EditorWindow* editor = window->editor();
  if (editor == nullptr || editor->document() == nullptr) return false;
  FrameEditorHost& host = window->host();
  if (!ConfirmSave(*editor->document(), host, host.accepted_errors())) return false;
  SaveRequest request;
  request.document = editor->document();
  request.printer = editor->printer();
  request.paper = editor->paper();
  ComposedPictures kept;
  const SaveResult result = SaveTemplate(request, host, &kept);
  if (result == SaveResult::kSaved || result == SaveResult::kComposed) {
    editor->composed_picture() = std::move(kept.template_picture);
    editor->composed_mask() = std::move(kept.mask);
  }
  if (result == SaveResult::kSaved) {
    host.SetFilePath(host.last_chosen_path());
    editor->MarkUnchanged();
    return true;
  }
  if (result != SaveResult::kComposed) return false;
  FramePageLayoutDialogs dialogs(*this, host.file_path());
  const PageLayoutExportOutcome exported = ExportPageLayout(*editor, dialogs);
  window->setWindowTitle(QString::fromStdString(editor->title()));
  if (!exported.written) return false;
  if (!dialogs.chosen().empty()) host.SetFilePath(dialogs.chosen());
  editor->MarkUnchanged();
  return true;
}

void MainFrame::ImportPageLayoutFile(const std::string& path) {
  auto host = std::make_unique<FrameEditorHost>(*this);
  ImportDialogs dialogs(*this, path);
  PageLayoutImportOutcome imported =
      ImportPageLayout(*host, memory_.get(), path, dialogs, page_layout_copy_);
  dialogs.Flush();
  if (!imported.page_read) return;
  current_printer_ = kPrinter720M;
  document_name_ = imported.page_name;
  if (!imported.editor) return;
  host->SetFilePath(path);
  AddDocumentWindow(std::move(host), std::move(imported.editor));
  ++document_counter_;
}

}  // namespace lumo::ui
