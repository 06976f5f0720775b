#pragma once
// Page-layout files in the command-line tool: the bridge's Save As dialog answers with the target
// the command names, its messages go to standard error.

#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_editor_host.h"
#include "pagelayout/page_layout.h"

namespace lumo::cli {

// `command` names the command in every line, as the tool's other lines do.
class CliPageLayoutDialogs : public PageLayoutDialogs {
 public:
  CliPageLayoutDialogs(std::string command, std::string target, std::ostream& err)
      : prefix_("lumo " + std::move(command) + ": "), target_(std::move(target)), err_(err) {}
  std::optional<std::string> AskSavePath(const std::vector<FileFilter>&, const std::string&,
                                         const std::string&) override {
    if (target_.empty()) return std::nullopt;
    return target_;
  }
  void ShowBridgeMessage(const std::string& text, const std::string& caption) override {
    err_ << prefix_ << caption << ": " << text << "\n";
  }
  void ReportDetail(const std::string& text) override { err_ << prefix_ << text << "\n"; }

 private:
  std::string prefix_;
  std::string target_;
  std::ostream& err_;
};

// A page-layout file imported as Open does, with everything the import made kept alive.
struct ImportedPageLayout {
  std::unique_ptr<MemoryManager> memory;
  std::unique_ptr<CliEditorHost> host;
  std::unique_ptr<PageModeCopy> copy;
  std::unique_ptr<EditorWindow> editor;  // destroyed first: it talks to the host
  std::string name;
  std::vector<ImportedFrame> frames;
  int32_t paper = 0;
  int32_t orientation = 1;
};

// Nothing (and the reason on `err`) when the file was not imported.
std::optional<ImportedPageLayout> ImportForCli(const char* command, const std::string& path,
                                               double zoom, std::ostream& err);
int PageLayoutInfo(const std::string& path, bool json, std::ostream& out, std::ostream& err);

}  // namespace lumo::cli
