// `lumo check FILE... [--json]`: every file opened as Open opens it, then checked for what would
// print wrong. Exit 0 without errors, 3 when a file has one, 2 when a file cannot be opened.

#include <ostream>
#include <sstream>

#include "check/check_document.h"
#include "check/check_file.h"
#include "cli/json_text.h"
#include "cli/lumo_cli.h"
#include "cli/option_scanner.h"
#include "cli/page_layout_cli.h"
#include "fileformat/file_kind.h"
#include "settings/localisation.h"

namespace lumo::cli {
namespace {

// Gives the members without braces, so that they can stand alone in "region" or follow other
// members in "frame".
std::string JsonRect(const Rect& r) {
  return "\"left\": " + std::to_string(r.left) + ", \"top\": " + std::to_string(r.top) +
         ", \"right\": " + std::to_string(r.right) + ", \"bottom\": " + std::to_string(r.bottom);
}

std::string JsonFinding(const Finding& f) {
  std::string out = "{\"level\": " + JsonString(FindingLevelName(f.level)) +
                    ", \"code\": " + JsonString(FindingCodeName(f.code));
  // Frame and region are left out when unset, not written as null. The index here is the stored
  // one, while the finding's text shows it plus one.
  if (f.frame)
    out += ", \"frame\": {\"index\": " + std::to_string(f.frame->index) +
           ", \"group\": " + JsonString(GroupLetter(f.frame->group)) + ", " +
           JsonRect(f.frame->rect) + "}";
  if (f.region) out += ", \"region\": {" + JsonRect(*f.region) + "}";
  return out + ", \"text\": " + JsonString(f.text) + "}";
}

// What could not be opened, with the program's own message first.
std::string OpenProblem(const FileCheck& check) {
  // The message is looked up in the "Error" section and the detail follows in brackets; without a
  // message the detail stands alone, as it does for page-layout files.
  if (check.message.empty()) return check.detail;
  return LookupText("Error", check.message) + " (" + check.detail + ")";
}

// A page-layout file is imported as Open imports it and its document checked as the desktop
// program checks one. What the import said on failure becomes the reason, one line.
FileCheck CheckPageLayoutFile(const std::string& path) {
  FileCheck check;
  // Collects what the import would print, so that a failure can be told as one reason in either
  // output form. After a success this text is dropped.
  std::ostringstream said;
  std::optional<ImportedPageLayout> page = ImportForCli("check", path, 0.0, said);
  if (!page || page->editor == nullptr || page->editor->document() == nullptr) {
    std::istringstream lines(said.str());
    // Strips the prefixes in the order they stand in a line, so "lumo check: a.vpg: bad header"
    // for the path a.vpg loses first the command, then the path, and leaves "bad header". Path
    // first would not match at the line's start. Lines left empty are skipped and the others
    // joined with "; ".
    for (std::string line; std::getline(lines, line);) {
      for (const std::string& prefix :
           {std::string("lumo check: "), std::string("lumo: "), path + ": "})
        if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
      if (line.empty()) continue;
      check.detail += (check.detail.empty() ? "" : "; ") + line;
    }
    // An import that failed without a word still needs a reason to show.
    if (check.detail.empty()) check.detail = "the page-layout file was not read";
    return check;
  }
  check.opened = true;
  check.findings = CheckDocument(*page->editor->document());
  return check;
}

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Reads all arguments before opening a file, then checks the files in turn; one that cannot be
// opened does not stop the rest. Findings go to `out` in both forms.
int CheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> files;
  bool json = false;
  for (OptionScanner scan(args); scan.Next();) {
    if (scan.Is("--json")) {
      json = true;
    } else if (!scan.IsOption() && !scan.arg().empty()) {
      files.push_back(scan.arg());
    } else {
      // An unknown option or an empty argument throws away the files gathered so far, which leads
      // to the usage text below: nothing is checked on a mistyped command.
      files.clear();
      break;
    }
  }
  if (files.empty()) {
    err << "Usage: lumo check FILE... [--json]\n";
    return kExitUsage;
  }
  size_t errors = 0, warnings = 0, unopened = 0, with_errors = 0;
  for (const std::string& file : files) {
    const FileCheck check =
        NameEndsWithKind(file, "vpg") ? CheckPageLayoutFile(file) : CheckTemplateFile(file);
    if (!check.opened) {
      ++unopened;
      // With --json the failure goes to `out` as an object with an empty findings list, so a
      // reader still gets one line for each file; otherwise it goes to `err`.
      if (json)
        out << "{\"file\": " << JsonString(file)
            << ", \"error\": " << JsonString(OpenProblem(check)) << ", \"findings\": []}\n";
      else
        err << "lumo check: " << file << ": " << OpenProblem(check) << "\n";
      continue;
    }
    bool has_error = false;
    // Each file is an object on its own line, not an element of one array, so the output can be
    // read line by line.
    if (json) out << "{\"file\": " << JsonString(file) << ", \"findings\": [";
    for (size_t i = 0; i < check.findings.size(); ++i) {
      const Finding& f = check.findings[i];
      const bool error = f.level == FindingLevel::kError;
      has_error = has_error || error;
      // The conditional picks the counter itself, so the increment changes `errors` or `warnings`
      // directly.
      ++(error ? errors : warnings);
      if (json)
        out << (i ? ", " : "") << JsonFinding(f);
      else
        out << file << ": " << FindingLevelName(f.level) << " " << FindingCodeName(f.code) << ": "
            << f.text << "\n";
    }
    if (json) out << "]}\n";
    // Counts files, not findings: a file with four errors adds 4 to `errors` but 1 here.
    with_errors += has_error ? 1 : 0;
  }
  // The totals are plain text and would break the JSON lines. The file count includes those that
  // could not be opened.
  if (!json) {
    out << Counted(files.size(), "file", "files")
        << " checked: " << Counted(errors, "error", "errors") << ", "
        << Counted(warnings, "warning", "warnings");
    if (unopened > 0) out << "; " << Counted(unopened, "file", "files") << " could not be opened";
    out << "\n";
  }
  // Tested first, so a file that could not be opened decides the exit code even when another file
  // has errors.
  if (unopened > 0) return kExitFailed;
  return with_errors > 0 ? kExitCheckErrors : kExitSuccess;
}

}  // namespace lumo::cli
