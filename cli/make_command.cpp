// lumo make: a template built as the desktop program builds it (New with its presets, then the add
// commands in the order given, each refused where the editor would grey it) and saved through the
// program's save procedure.
#include <limits>
#include <optional>
#include <ostream>

#include "check/finding.h"
#include "cli/cli_editor_host.h"
#include "cli/cli_report.h"
#include "cli/lumo_cli.h"
#include "cli/option_scanner.h"
#include "cli/page_layout_cli.h"
#include "editor/commands.h"
#include "editor/editor_drag.h"
#include "editor/new_document.h"
#include "editor/save_quality.h"
#include "editor/save_template.h"
#include "fileformat/file_kind.h"
#include "platform/ascii.h"
#include "settings/localisation.h"

namespace lumo::cli {
namespace {

// Turns an argument list into a saved file in stages, the first failure ending the run.
// ParseOptions fills MakeOptions without opening a file; MakeCommand then creates the document and
// gives each Step to RunStep; SaveTemplate last puts its questions to CliSaveHost, which answers
// from the options. Steps run in the order typed, because an earlier step can decide whether a
// later one's command is enabled. Refused options and greyed commands give kExitUsage, while
// loading and saving failures give kExitFailed. For printer 3 SaveTemplate only composes the
// pictures, and ExportPageLayout makes the file from them.
constexpr const char* kMakeUsage =
    "Usage: lumo make OUT --printer P --paper Q [--landscape] [--template FILE] [--mask FILE]\n"
    "                 [--watermark FILE] [--gold FILE] [--frame G:L,T,R,B]... [--quality N]\n"
    "       (printer 3 writes OUT.vpg, a page-layout file named after OUT)\n"
    "Try 'lumo make --help' for the options and the printers and papers.\n";

// The add commands a step can be, in the editor's words.
struct AddCommand {
  const char* option;
  // RunStep asks the host whether this id is enabled before it calls run, so both must stand for
  // the same command.
  int command;
  Status (EditorWindow::*run)();  // null for a photo frame
  const char* menu_text;          // as the Add menu names it
};

// Step::picture points into this table, which therefore has to outlive every parsed step; at
// namespace scope it does.
constexpr AddCommand kPictureCommands[] = {
    {"--template", command::kAddTemplate, &EditorWindow::AddTemplateCommand, "Add Lumo Template"},
    {"--mask", command::kAddMask, &EditorWindow::AddMaskCommand, "Add Mask"},
    {"--watermark", command::kAddWatermark, &EditorWindow::AddWatermarkCommand, "Add Watermark"},
    {"--gold", command::kAddGold, &EditorWindow::AddGoldCommand, "Add Gold Format"},
};

// One add command, in the order the options came.
struct Step {
  const AddCommand* picture = nullptr;  // null for a frame
  std::string value;                    // the file, or the frame option's text
  // RunStep adds group - 1 to the id of group A's command, so 0 must not get past ParseFrame.
  uint32_t group = 0;                   // 1-4 for a frame
  Rect rect;
};

struct MakeOptions {
  std::string out;
  PrinterModel printer = kNoPrinter;
  PaperKind paper = kNoPaper;
  Orientation orientation = kPortrait;
  std::vector<Step> steps;
  // Left empty when the option is absent; MakeCommand then uses kInitialSaveQuality.
  std::optional<int> quality;
};

// Reads the number in a wider type and checks the range before narrowing, since a bare cast could
// turn 4294967297 into 1.
std::optional<int32_t> ParseInt(const std::string& text) {
  const std::optional<long long> value = ParseWholeNumber(text);
  if (!value || *value < std::numeric_limits<int32_t>::min() ||
      *value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return int32_t(*value);
}

// "A:10,20,300,400": the group letter, then left, top, right, bottom in page pixels.
std::optional<Step> ParseFrame(const std::string& text) {
  // The length test comes first, so text[1] is not read from a shorter string.
  if (text.size() < 3 || text[1] != ':') return std::nullopt;
  const char letter = text[0];
  Step frame;
  frame.value = text;
  // Upper and lower case both match. A letter that matches no group leaves frame.group at 0, which
  // is refused below.
  for (uint32_t group = 1; group <= kPhotoGroupCount; ++group) {
    if (AsciiLower(letter) == AsciiLower(GroupLetter(group)[0])) frame.group = group;
  }
  if (frame.group == 0) return std::nullopt;
  int32_t values[4];
  std::size_t start = 2;
  for (int i = 0; i < 4; ++i) {
    // The first three numbers end at a comma, the fourth at the end of the text. For
    // "A:10,20,300,400" start goes 2, 5, 8, 12 and the pieces are 10, 20, 300 and 400.
    const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return std::nullopt;
    std::optional<int32_t> v = ParseInt(text.substr(start, comma - start));
    if (!v) return std::nullopt;
    values[i] = *v;
    start = comma + 1;
  }
  frame.rect = Rect{values[0], values[1], values[2], values[3]};
  // Refuses an empty or reversed rectangle, such as left 10 with right 10. The page's limits wait
  // for FrameProblem, as no page exists yet.
  if (frame.rect.right <= frame.rect.left || frame.rect.bottom <= frame.rect.top)
    return std::nullopt;
  return frame;
}

// A usage problem's text, or nothing when the options are complete.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, MakeOptions* o) {
  // Steps pile up in the order typed, while a repeated --printer, --paper or --quality overwrites
  // the earlier value. Combinations are judged after the loop, so --paper may come before
  // --printer.
  for (OptionScanner scan(args); scan.Next();) {
    // Stays the option's name after TakeValue, which moves the scanner on but not its current
    // argument.
    const std::string& a = scan.arg();
    const AddCommand* picture = nullptr;
    for (const AddCommand& c : kPictureCommands)
      if (a == c.option) picture = &c;
    if (picture != nullptr) {
      const std::optional<std::string> v = scan.TakeValue();
      if (!v || v->empty()) return a + " needs a file";
      Step step;
      step.picture = picture;
      step.value = *v;
      o->steps.push_back(step);
    } else if (a == "--printer" || a == "--paper" || a == "--quality") {
      const std::optional<std::string> v = scan.TakeValue();
      std::optional<int32_t> n = v ? ParseInt(*v) : std::nullopt;
      if (!n) return a + " needs a number";
      if (a == "--printer") o->printer = PrinterModel(*n);
      if (a == "--paper") o->paper = PaperKind(*n);
      if (a == "--quality") o->quality = *n;
    } else if (a == "--landscape") {
      o->orientation = kLandscape;
    } else if (a == "--frame") {
      const std::optional<std::string> v = scan.TakeValue();
      std::optional<Step> frame = v ? ParseFrame(*v) : std::nullopt;
      if (!frame) return "--frame needs G:L,T,R,B with a group A-D and a non-empty rectangle";
      o->steps.push_back(*frame);
    } else if (scan.IsOption()) {
      // Tested before the operand branches, so a mistyped option is reported and not taken for the
      // output file.
      return "unknown option " + a;
    } else if (o->out.empty()) {
      o->out = a;
    } else {
      return "one output file only";
    }
  }
  if (o->out.empty()) return std::string("no output file");
  if (Index(o->printer) < 0 || Index(o->printer) > 3) return std::string("--printer must be 0-3");
  if (Index(o->paper) < 0 || Index(o->paper) > 3) return std::string("--paper must be 0-3");
  if (o->printer == kPrinterP230T && o->paper != PaperKind::kPhoto)
    return std::string("printer 2 has paper 0 only");
  // The upper limit also keeps the later cast to uint8_t from changing the value.
  if (o->quality && (*o->quality < 1 || *o->quality > 100))
    return std::string("--quality must be 1-100");
  return std::nullopt;
}

std::string PrinterName(PrinterModel printer) {
  return "printer " + std::to_string(Index(printer)) + " (" + PageSizeTable::PrinterLabel(printer) +
         ")";
}

// Why the editor has this step's command greyed now.
std::string GreyedReason(const Step& step, PrinterModel printer) {
  if (step.picture != nullptr)
    return PrinterName(printer) + " takes no " +
           (step.picture->command == command::kAddGold ? "gold layer" : "watermark") + ": " +
           step.picture->menu_text + " is greyed for it";
  const std::string letter = GroupLetter(step.group);
  if (!ChainsPhotoGroups(printer))
    return PrinterName(printer) + " takes photo group A only: Add Photo Group " + letter +
           " is greyed for it";
  // Reached for printers that chain the groups: for a step of group 3 it names the letter of group
  // 2 as the one to add first.
  return std::string("a frame of group ") + GroupLetter(step.group - 1) +
         " comes first: Add Photo Group " + letter + " is greyed until then";
}

// What keeps a frame off the page, or nothing.
std::optional<std::string> FrameProblem(const Rect& r, const PageSize& page) {
  const int64_t w = page.width, h = page.height;
  std::string outside;
  // Collects every bad edge, so one message names them all. On a page 1200 wide, a frame with top
  // -5 and right 1300 gives "top -5 is less than 0, right 1300 is more than 1200".
  auto edge = [&](const char* name, int64_t value, bool bad, const std::string& limit) {
    if (!bad) return;
    outside += std::string(outside.empty() ? "" : ", ") + name + " " + std::to_string(value) +
               " is " + limit;
  };
  edge("left", r.left, r.left < 0, "less than 0");
  edge("top", r.top, r.top < 0, "less than 0");
  // An edge equal to the page's width or height is still inside.
  edge("right", r.right, r.right > w, "more than " + std::to_string(w));
  edge("bottom", r.bottom, r.bottom > h, "more than " + std::to_string(h));
  const std::string rect = std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                           std::to_string(r.right) + ", " + std::to_string(r.bottom);
  const std::string size = std::to_string(w) + " x " + std::to_string(h);
  if (!outside.empty())
    return "the frame " + rect + " does not lie within the " + size + " page: " + outside;
  // Measured once the edges are known to lie on the page, so an outside frame is reported as such
  // even when it is also too small. Exactly kMinimumSize passes.
  const int64_t fw = editing::WidthOf(r), fh = editing::HeightOf(r);
  if (fw < editing::kMinimumSize || fh < editing::kMinimumSize)
    return "the frame " + rect + " is " + std::to_string(fw) + " x " + std::to_string(fh) +
           " pixels; on the " + size + " page a photo frame is at least " +
           std::to_string(editing::kMinimumSize) + " x " + std::to_string(editing::kMinimumSize);
  return std::nullopt;
}

// Stands in for the save dialogs. It keeps references to the stream and the reporter, so both must
// outlive it.
class CliSaveHost : public SaveHost {
 public:
  CliSaveHost(std::string path, std::ostream& out, const Reporter& report)
      : path_(std::move(path)), out_(out), report_(report) {}
  std::optional<std::string> AskFileName(const std::string&, const std::string&,
                                         const std::string&) override {
    return path_;
  }
  // Over the size limit nothing else is tried; the failure says how to ask for less.
  std::optional<uint8_t> AskQuality(uint8_t) override {
    // Remembered so that ShowFailure adds the --quality hint only after the save asked for another
    // quality.
    asked_quality_ = true;
    return std::nullopt;
  }
  // The success message is the command's output; every other one is a complaint.
  void ShowMessage(const std::string& text, const std::string& caption) override {
    // Compares with the looked-up caption and not with a literal, so the test follows the text in
    // use.
    if (caption == LookupText(kErrorSection, kSuccessCaption))
      out_ << text << "\n";
    else
      report_.Say(text);
  }
  void ShowFailure(const std::string& text, const std::string&, const std::string& path,
                   const std::string& reason) override {
    report_.Say(text);
    report_.Reason(path, reason + (asked_quality_ ? "; a lower --quality makes it smaller" : ""));
  }
  void SetBusy(bool) override {}

 private:
  std::string path_;
  std::ostream& out_;
  const Reporter& report_;
  bool asked_quality_ = false;
};

// Runs one step; the exit status when it fails, nothing when it went in.
std::optional<int> RunStep(EditorWindow& editor, CliEditorHost& host, const Step& step,
                           const Reporter& report) {
  // Relies on the group commands having consecutive ids: group 1 gives kAddGroupA itself, group 3
  // gives kAddGroupA + 2.
  const int command =
      step.picture != nullptr ? step.picture->command : command::kAddGroupA + int(step.group) - 1;
  const std::string option = step.picture != nullptr ? step.picture->option : "--frame";
  // Asked anew for every step, since the steps before it may have changed the answer.
  if (!host.IsEnabled(command)) {
    report.Say(option + " " + step.value + ": " + GreyedReason(step, editor.printer()));
    return kExitUsage;
  }
  if (step.picture == nullptr) {
    if (std::optional<std::string> problem =
            FrameProblem(step.rect, editor.document()->GetPageSize())) {
      report.Say("--frame " + step.value + ": " + *problem);
      return kExitUsage;
    }
    if (Status added = editor.AddPhotoFrame(step.rect, step.group); !added) {
      report.Say("--frame " + step.value + ": the frame cannot be added: " + added.message());
      return kExitFailed;
    }
    return std::nullopt;
  }
  // Both counters are noted before the command runs. A rise in the first means the picture went
  // in; a rise in the second means the editor has already shown a message.
  const int loaded = editor.pictures_loaded();
  const int messages = host.messages;
  // Replaces the whole list, so the command finds this step's file and no answer left from an
  // earlier step.
  host.open_answers = {step.value};
  const Status added = (editor.*step.picture->run)();
  // The count decides and not the status, because a command can return success without having
  // loaded anything.
  if (editor.pictures_loaded() > loaded) return std::nullopt;
  // A refusal the editor shows ("Image file incorrect!") says enough; a file that would not load
  // gets its reason.
  const bool refused = host.messages != messages;
  if (!refused)
    report.Say(option + " " + step.value + ": not added; " + step.picture->menu_text +
               " could not take it");
  report.Failed(step.value, added.ok() ? Status::Fail("nothing was loaded from it") : added);
  return kExitFailed;
}

}  // namespace

int MakeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Reporter report(err, "make");
  MakeOptions options;
  if (std::optional<std::string> problem = ParseOptions(args, &options)) {
    report.Say(*problem);
    err << kMakeUsage;
    return kExitUsage;
  }
  const bool page_layout = options.printer == kPrinter720M;
  // SaveKindFor may give null, so kind is tested before its extension is read. Printer 3 skips the
  // lookup and is held to vpg.
  const FileKind* kind = page_layout ? nullptr : SaveKindFor(options.printer, options.paper);
  if (page_layout && !NameEndsWithKind(options.out, "vpg")) {
    report.Say("printer 3 makes .vpg page-layout files; OUT is " + options.out);
    return kExitUsage;
  }
  if (!page_layout && (kind == nullptr || !NameEndsWithKind(options.out, kind->extension))) {
    report.Say(PrinterName(options.printer) + " with paper " +
               std::to_string(Index(options.paper)) + " makes ." +
               (kind != nullptr ? kind->extension : "?") + " files; OUT is " + options.out);
    return kExitUsage;
  }

  // Memory and host are declared before the editor, so the editor is destroyed first and can still
  // use both while it closes.
  std::unique_ptr<MemoryManager> memory = StartMemoryManager(report);
  if (!memory) return kExitFailed;
  CliEditorHost host(report);
  host.printer = options.printer;
  host.name = options.out;
  NewDocumentChoice choice{options.out, options.printer, options.paper, options.orientation};
  Result<std::unique_ptr<EditorWindow>> made = CreateNewDocument(host, memory.get(), choice);
  if (!made) {
    report.Say(PagePicturesProblem(made.status()));
    return kExitFailed;
  }
  std::unique_ptr<EditorWindow> editor = std::move(*made);
  // The new window becomes the active one, which sets the group commands from what it holds.
  editor->Activate();
  // The first step that fails ends the command before anything is saved.
  for (const Step& step : options.steps)
    if (std::optional<int> failed = RunStep(*editor, host, step, report)) return *failed;
  // Runs after the last step, when all the frames to compare are on the page.
  if (page_layout)
    if (Status s = CheckGroupFrameSizes(*editor->document()); !s) {
      report.Say(s.message());
      return kExitUsage;
    }

  // Nothing is undone in a make; the history's references would keep the layers' blocks alive
  // after the writer frees them.
  if (UndoHistory* undo = editor->undo_history()) undo->Clear();
  CliSaveHost save_host(options.out, out, report);
  SaveRequest request;
  request.document = editor->document();
  request.printer = editor->printer();
  request.paper = editor->paper();
  request.quality = uint8_t(options.quality.value_or(kInitialSaveQuality));
  request.closing = true;
  if (!page_layout) {
    // Nothing goes on to a page-layout export: the composed pictures are not wanted.
    const SaveResult result = SaveTemplate(request, save_host, nullptr);
    return result == SaveResult::kSaved ? kExitSuccess : kExitFailed;
  }
  ComposedPictures kept;
  const SaveResult result = SaveTemplate(request, save_host, &kept);
  // With a place given for the pictures, kComposed is the result that lets the export go on; any
  // other ends the command.
  if (result != SaveResult::kComposed) {
    if (result == SaveResult::kComposeFailed) err << "lumo make: the page cannot be composed\n";
    return kExitFailed;
  }
  // The export is given the editor and not kept, so the pictures have to move over before the
  // call.
  editor->composed_picture() = std::move(kept.template_picture);
  editor->composed_mask() = std::move(kept.mask);
  CliPageLayoutDialogs dialogs("make", options.out, err);
  host.success_out = &out;
  const PageLayoutExportOutcome exported = ExportPageLayout(*editor, dialogs);
  return exported.written ? kExitSuccess : kExitFailed;
}

}  // namespace lumo::cli
