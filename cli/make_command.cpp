// lumo make: a template built as the desktop program builds it (New with its presets, the add
// commands, the photo frames) and saved through the program's save procedure.
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>

#include "cli/cli_editor_host.h"
#include "cli/lumo_cli.h"
#include "cli/page_layout_cli.h"
#include "editor/new_document.h"
#include "editor/save_quality.h"
#include "editor/save_template.h"
#include "fileformat/file_kind.h"
#include "settings/localisation.h"

namespace lumo::cli {
namespace {

constexpr const char* kMakeUsage =
    "Usage: lumo make OUT --printer P --paper Q [--landscape] [--template FILE] [--mask FILE]\n"
    "                 [--watermark FILE] [--gold FILE] [--frame G:L,T,R,B]... [--quality N]\n"
    "       (printer 3 writes OUT.vpg, a page-layout file named after OUT)\n";

struct FrameOption {
  uint32_t group = 0;
  Rect rect;
};

struct MakeOptions {
  std::string out;
  int32_t printer = -1;
  int32_t paper = -1;
  int32_t orientation = kPortrait;
  std::string template_file, mask_file, watermark_file, gold_file;
  std::vector<FrameOption> frames;
  std::optional<int> quality;
};

std::optional<int32_t> ParseInt(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return int32_t(value);
}

// "A:10,20,300,400": the group letter, then left, top, right, bottom in page pixels.
std::optional<FrameOption> ParseFrame(const std::string& text) {
  if (text.size() < 3 || text[1] != ':') return std::nullopt;
  const char letter = text[0];
  FrameOption frame;
  if (letter >= 'A' && letter <= 'D') frame.group = uint32_t(letter - 'A' + 1);
  if (letter >= 'a' && letter <= 'd') frame.group = uint32_t(letter - 'a' + 1);
  if (frame.group == 0) return std::nullopt;
  int32_t values[4];
  std::size_t start = 2;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return std::nullopt;
    std::optional<int32_t> v = ParseInt(text.substr(start, comma - start));
    if (!v) return std::nullopt;
    values[i] = *v;
    start = comma + 1;
  }
  frame.rect = Rect{values[0], values[1], values[2], values[3]};
  if (frame.rect.right <= frame.rect.left || frame.rect.bottom <= frame.rect.top)
    return std::nullopt;
  return frame;
}

// A usage problem's text, or nothing when the options are complete.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, MakeOptions* o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    std::string* file = a == "--template"    ? &o->template_file
                        : a == "--mask"      ? &o->mask_file
                        : a == "--watermark" ? &o->watermark_file
                        : a == "--gold"      ? &o->gold_file
                                             : nullptr;
    if (file != nullptr) {
      const std::string* v = value();
      if (v == nullptr || v->empty()) return a + " needs a file";
      *file = *v;
    } else if (a == "--printer" || a == "--paper" || a == "--quality") {
      const std::string* v = value();
      std::optional<int32_t> n = v != nullptr ? ParseInt(*v) : std::nullopt;
      if (!n) return a + " needs a number";
      if (a == "--printer") o->printer = *n;
      if (a == "--paper") o->paper = *n;
      if (a == "--quality") o->quality = *n;
    } else if (a == "--landscape") {
      o->orientation = kLandscape;
    } else if (a == "--frame") {
      const std::string* v = value();
      std::optional<FrameOption> frame = v != nullptr ? ParseFrame(*v) : std::nullopt;
      if (!frame) return "--frame needs G:L,T,R,B with a group A-D and a non-empty rectangle";
      o->frames.push_back(*frame);
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else if (o->out.empty()) {
      o->out = a;
    } else {
      return "one output file only";
    }
  }
  if (o->out.empty()) return std::string("no output file");
  if (o->printer < 0 || o->printer > 3) return std::string("--printer must be 0-3");
  if (o->paper < 0 || o->paper > 3) return std::string("--paper must be 0-3");
  if (o->printer == kPrinterP230T && o->paper != 0)
    return std::string("printer 2 has paper 0 only");
  if (o->quality && (*o->quality < 1 || *o->quality > 100))
    return std::string("--quality must be 1-100");
  return std::nullopt;
}

class CliSaveHost : public SaveHost {
 public:
  CliSaveHost(std::string path, std::ostream& out, std::ostream& err)
      : path_(std::move(path)), out_(out), err_(err) {}
  std::optional<std::string> AskFileName(const std::string&, const std::string&,
                                         const std::string&) override {
    return path_;
  }
  // Over the size limit nothing else is tried.
  std::optional<uint8_t> AskQuality(uint8_t) override { return std::nullopt; }
  // The success message is the command's output; every other one is a complaint.
  void ShowMessage(const std::string& text, const std::string& caption) override {
    (caption == LookupText(kErrorSection, kSuccessCaption) ? out_ : err_) << text << "\n";
  }
  void SetBusy(bool) override {}

 private:
  std::string path_;
  std::ostream& out_;
  std::ostream& err_;
};

// Which layer an add command was to fill, to tell a file it could not use.
bool HasPicture(const TemplateDocument& doc, const char* name, int loaded_bit) {
  const LayerEntry* entry = doc.FindLayer(name);
  const PictureLayer* layer = entry != nullptr ? entry->picture() : nullptr;
  return layer != nullptr && (loaded_bit == 0 || (layer->LoadedState() & loaded_bit) != 0);
}

}  // namespace

int MakeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  MakeOptions options;
  if (std::optional<std::string> problem = ParseOptions(args, &options)) {
    err << "lumo make: " << *problem << "\n" << kMakeUsage;
    return 1;
  }
  const bool page_layout = options.printer == kPrinter720M;
  const FileKind* kind = page_layout ? nullptr : SaveKindFor(options.printer, options.paper);
  if (page_layout && !NameEndsWithKind(options.out, "vpg")) {
    err << "lumo make: printer 3 makes .vpg page-layout files; OUT is " << options.out << "\n";
    return 1;
  }
  if (!page_layout && (kind == nullptr || !NameEndsWithKind(options.out, kind->extension))) {
    err << "lumo make: printer " << options.printer << " with paper " << options.paper << " makes ."
        << (kind != nullptr ? kind->extension : "?") << " files; OUT is " << options.out << "\n";
    return 1;
  }

  std::unique_ptr<MemoryManager> memory = StartMemoryManager("make", err);
  if (!memory) return 2;
  CliEditorHost host(err);
  host.printer = options.printer;
  host.name = options.out;
  NewDocumentChoice choice{options.out, options.printer, options.paper, options.orientation};
  std::unique_ptr<EditorWindow> editor = CreateNewDocument(host, memory.get(), choice);
  if (!editor) {
    err << "lumo make: the page pictures cannot be made\n";
    return 2;
  }

  struct Step {
    const std::string& file;
    void (EditorWindow::*command)();
    const char* layer;
    int loaded_bit;
    const char* role;
  };
  const Step steps[] = {
      {options.template_file, &EditorWindow::AddTemplateCommand, kTemplateName, 1, "template"},
      {options.mask_file, &EditorWindow::AddMaskCommand, kTemplateName, 2, "mask"},
      {options.watermark_file, &EditorWindow::AddWatermarkCommand, kWaterMarkName, 0, "watermark"},
      {options.gold_file, &EditorWindow::AddGoldCommand, kGoldName, 0, "gold"},
  };
  for (const Step& step : steps) {
    if (step.file.empty()) continue;
    host.open_answers = {step.file};
    (editor.get()->*step.command)();
    if (!HasPicture(*editor->document(), step.layer, step.loaded_bit)) {
      err << "lumo make: " << step.file << ": not added as the " << step.role << "\n";
      return 2;
    }
  }
  for (const FrameOption& frame : options.frames) {
    if (!editor->AddPhotoFrame(frame.rect, frame.group, false)) {
      err << "lumo make: the frame of group " << char('A' + frame.group - 1)
          << " cannot be added\n";
      return 2;
    }
  }

  CliSaveHost save_host(options.out, out, err);
  SaveRequest request;
  request.document = editor->document();
  request.printer = editor->printer();
  request.paper = editor->paper();
  request.quality = uint8_t(options.quality.value_or(kInitialSaveQuality));
  if (!page_layout) {
    // Nothing goes on to a page-layout export: the composed pictures are not wanted.
    const SaveResult result = SaveTemplate(request, save_host, nullptr);
    return result == SaveResult::kSaved ? 0 : 2;
  }
  ComposedPictures kept;
  const SaveResult result = SaveTemplate(request, save_host, &kept);
  if (result != SaveResult::kComposed) {
    if (result == SaveResult::kComposeFailed) err << "lumo make: the page cannot be composed\n";
    return 2;
  }
  editor->composed_picture() = std::move(kept.template_picture);
  editor->composed_mask() = std::move(kept.mask);
  CliPageLayoutDialogs dialogs(options.out, err);
  host.success_out = &out;
  const PageLayoutExportOutcome exported = ExportPageLayout(*editor, dialogs);
  return exported.written ? 0 : 2;
}

}  // namespace lumo::cli
