// lumo compose: the print of a template with photos in its frames, one or a folder's worth.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <ostream>

#include "cli/cli_editor_host.h"
#include "cli/cli_report.h"
#include "cli/lumo_cli.h"
#include "cli/option_scanner.h"
#include "cli/page_layout_cli.h"
#include "compose/proof.h"
#include "compose/proof_batch.h"
#include "editor/open_into_editor.h"
#include "fileformat/file_kind.h"

namespace lumo::cli {
namespace {

constexpr const char* kComposeUsage =
    "Usage: lumo compose TEMPLATE OUT [--photo SLOT=FILE]... [--fit cover|contain|stretch]\n"
    "                    [--quality N]\n"
    "       lumo compose TEMPLATE --batch DIR OUTDIR [--fit F] [--quality N] [--jobs N]\n"
    "Try 'lumo compose --help' for more.\n";

// Nobody looks at the view; the display copies are made only when drawn anyway.
constexpr double kComposeZoom = 0.1;

// What ParseOptions reads from the arguments after the command name; the initial values here are
// the defaults for options left out.
struct ComposeOptions {
  std::vector<std::string> files;  // TEMPLATE and OUT (or OUTDIR)
  std::vector<SlotPhoto> photos;
  std::string batch;  // DIR
  bool batch_mode = false;
  PhotoFit fit = PhotoFit::kCover;
  int quality = kDefaultProofQuality;
  // Empty when --jobs was not given, so that ParseOptions can refuse it without --batch and
  // RunBatch can fall back on DefaultProofJobs().
  std::optional<int> jobs;
};

// Gives the text of the first problem found, or nothing when `o` may be used; after a problem `o`
// holds whatever was read before it. Checks that weigh one option against another wait until the
// loop has ended, because the options may come in any order.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, ComposeOptions* o) {
  for (OptionScanner scan(args); scan.Next();) {
    const std::string& a = scan.arg();
    if (scan.Is("--photo")) {
      const std::optional<std::string> value = scan.TakeValue();
      // Without a value, or without '=' in it, this is npos and no slot is parsed, so the test
      // below stops at !slot before it looks at the value. The first '=' splits: in "A=x=1.jpg" it
      // is at 1, the slot text is "A" and the file "x=1.jpg". In "A=" the sum 1 + 1 reaches the
      // size 2, which refuses the empty file name.
      const size_t equals = value ? value->find('=') : std::string::npos;
      std::optional<PhotoSlot> slot =
          equals != std::string::npos ? ParsePhotoSlot(value->substr(0, equals)) : std::nullopt;
      if (!slot || equals + 1 >= value->size())
        return "--photo needs SLOT=FILE, SLOT a group letter A-D or a frame number from 1";
      o->photos.push_back({*slot, value->substr(equals + 1)});
    } else if (scan.Is("--fit")) {
      const std::optional<std::string> value = scan.TakeValue();
      std::optional<PhotoFit> fit = value ? PhotoFitFromName(*value) : std::nullopt;
      if (!fit)
        return "--fit takes cover, contain or stretch" +
               (value ? std::string(", not '") + *value + "'" : std::string());
      o->fit = *fit;
    } else if (scan.Is("--quality") || scan.Is("--jobs")) {
      const std::optional<std::string> value = scan.TakeValue();
      const long long top = a == "--quality" ? 100 : 9999;
      // A missing value, text that is no number and a number too large for long long all become 0,
      // which the range test refuses with one message. The range also keeps the casts to int below
      // from losing anything.
      const long long n = value ? ParseWholeNumber(*value).value_or(0) : 0;
      if (n < 1 || n > top) return a + " takes a number from 1 to " + std::to_string(top);
      if (a == "--quality")
        o->quality = int(n);
      else
        o->jobs = int(n);
    } else if (scan.Is("--batch")) {
      const std::optional<std::string> value = scan.TakeValue();
      if (!value || value->empty()) return std::string("--batch needs a folder");
      o->batch = *value;
      o->batch_mode = true;
    } else if (scan.IsOption()) {
      return "unknown option " + a;
    } else {
      o->files.push_back(a);
    }
  }
  if (o->files.size() != 2)
    return std::string(o->batch_mode ? "a template and an output folder are needed"
                                     : "a template and an output file are needed");
  if (o->batch_mode && !o->photos.empty())
    return std::string("--photo and --batch do not go together: a batch takes its photos from DIR");
  if (!o->batch_mode && o->jobs) return std::string("--jobs goes with --batch");
  // Tested here so that an OUT of unknown type ends as a usage error before the template is
  // opened. With --batch the second name is a folder, so it is not tested.
  if (!o->batch_mode && ProofFileTypeFromName(o->files[1]) == ProofFileType::kUnknown)
    return o->files[1] + ": a proof is written as .jpg, .jpeg, .png, .bmp, .tif or .tiff";
  return std::nullopt;
}

// The template opened as Open opens it, with what keeps its document alive.
struct OpenedForProof {
  // Filled for a .vpg file, while other templates use the three members below. Members are
  // destroyed in reverse order, so `opened` goes before the host and the memory manager it was
  // opened with.
  std::optional<ImportedPageLayout> imported;
  std::unique_ptr<MemoryManager> memory;
  std::optional<CliEditorHost> host;
  OpenIntoEditorOutcome opened;
  TemplateDocument* document() const {
    const EditorWindow* editor = imported ? imported->editor.get() : opened.editor.get();
    return editor != nullptr ? editor->document() : nullptr;
  }
};

// The ending of the name picks the route: .vpg is imported as a page layout, anything else goes
// through OpenIntoEditor.
bool OpenForProof(const Reporter& report, const std::string& path, OpenedForProof* o) {
  if (NameEndsWithKind(path, "vpg")) {
    o->imported = ImportForCli("compose", path, kComposeZoom, report.stream());
    return o->imported && o->document() != nullptr;
  }
  o->memory = StartMemoryManager(report);
  if (!o->memory) return false;
  o->host.emplace(report);
  o->opened = OpenIntoEditor(*o->host, o->memory.get(), path, kComposeZoom);
  if (!o->opened.editor) {
    // A refused file's message already names it and the reason.
    if (o->host->messages == 0) report.Reason(path, o->opened.detail);
    return false;
  }
  return true;
}

// Shared by the signal handler, which sets it, and the running batch, which gets its address as
// batch.cancel.
std::atomic<bool> interrupted{false};
extern "C" void OnComposeInterrupt(int) {
  interrupted.store(true);
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl+C ends the program at once
}

int RunBatch(const Reporter& report, const ComposeOptions& o, const ProofTemplate& proof,
             std::ostream& out, std::ostream& err) {
  ProofBatchOptions batch;
  batch.fit = o.fit;
  batch.quality = o.quality;
  batch.jobs = o.jobs.value_or(DefaultProofJobs());
  batch.template_name = std::filesystem::path(o.files[0]).stem().string();
  // The progress line only where a person watches it.
  const bool show_progress = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
  if (show_progress)
    batch.progress = [&err](int done, int total, const std::string& print) {
      // \r goes back to the start of the line and \033[K clears what a longer name before it left
      // there.
      err << "\rcomposing " << done << " of " << total << ": " << print << "\033[K" << std::flush;
    };
  // Ctrl+C lets the prints in progress finish, so that none is left half written.
  interrupted.store(false);
  // The handler is in place only while ComposeBatch runs; the caller's own is put back right
  // after.
  void (*previous)(int) = std::signal(SIGINT, OnComposeInterrupt);
  batch.cancel = &interrupted;
  auto summary = ComposeBatch(proof, o.batch, o.files[1], batch);
  std::signal(SIGINT, previous);
  // Clears the progress line before anything else is printed, or the first message would be joined
  // to it.
  if (show_progress) err << "\r\033[K" << std::flush;
  if (!summary) {
    report.Say(summary.error());
    return kExitFailed;
  }
  // Single failures are told here and do not change the exit status, which depends only on a
  // missing summary or on cancellation.
  for (const ProofBatchFailure& f : summary->failures) report.Reason(f.name, f.reason);
  out << "composed " << summary->composed << " prints from " << summary->photos
      << " photos, passed over " << summary->passed_over << "\n";
  if (summary->cancelled) {
    report.Say("interrupted; the prints not yet started were left out");
    return kExitInterrupted;
  }
  return kExitSuccess;
}

}  // namespace

// Runs in stages, each of which reports its own failure and ends the command: options, template,
// proof, then either the batch or a single page. Only bad options give kExitUsage and the usage
// text.
int ComposeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Reporter report(err, "compose");
  ComposeOptions o;
  if (std::optional<std::string> wrong = ParseOptions(args, &o)) {
    report.Say(*wrong);
    err << kComposeUsage;
    return kExitUsage;
  }
  OpenedForProof opened;
  if (!OpenForProof(report, o.files[0], &opened)) return kExitFailed;
  Result<ProofTemplate> proof = ProofTemplate::FromDocument(*opened.document());
  if (!proof) {
    report.Reason(o.files[0], proof.error());
    return kExitFailed;
  }
  // Done before the two routes part, so that a batch and a single print work on the same
  // numbering, and before AssignPhotos matches the --photo slots with the frames.
  proof->NumberAsListed(opened.opened.listed_frames);
  if (o.batch_mode) return RunBatch(report, o, *proof, out, err);

  Result<std::vector<std::string>> photos = AssignPhotos(*proof, o.photos);
  if (!photos) {
    report.Reason(o.files[0], photos.error());
    return kExitFailed;
  }
  LibraryObjectPtr<ScalerObject> scaler = LoadComponent<ScalerObject>(kScalerLibrary);
  Result<PlainPicture> page = ComposeProof(*proof, *photos, o.fit, scaler.get());
  if (!page) {
    report.Say(page.error());
    return kExitFailed;
  }
  if (Status written = WriteProof(o.files[1], page->image(), o.quality); !written) {
    report.Reason(o.files[1], written.message());
    return kExitFailed;
  }
  return kExitSuccess;
}

}  // namespace lumo::cli
