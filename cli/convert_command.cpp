/*
 * Runs the folder conversion from the command line: it reads two folder names and the options, has
 * the folders checked, and hands the work to ConvertFolder. Progress comes back through a
 * callback, and Ctrl+C reaches the conversion through an atomic flag that a signal handler sets.
 * At the end failures go to the error stream, the totals to the output stream, and the outcome
 * becomes the exit status.
 */
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <ostream>

#include "cli/lumo_cli.h"
#include "cli/option_scanner.h"
#include "convert/folder_conversion.h"
#include "convert/format_converter.h"

namespace lumo::cli {
namespace {

constexpr const char* kUsage = "Usage: lumo convert SRC DST [--rotate-180] [--jobs N]\n";

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) {
  interrupted.store(true);
  // A second Ctrl+C ends the program at once.
  std::signal(SIGINT, SIG_DFL);
}

// Ctrl+C lets the files in progress finish, so that none is left half written.
class InterruptScope {
 public:
  // The flag is cleared before the handler is installed; the other way round, a Ctrl+C between the
  // two steps would be wiped out.
  InterruptScope() {
    interrupted.store(false);
    previous_ = std::signal(SIGINT, OnInterrupt);
  }
  ~InterruptScope() { std::signal(SIGINT, previous_); }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  void (*previous_)(int) = SIG_DFL;
};

// Takes digits only, so signs and spaces are refused. At most four of them keep the value within
// 9999 and clear of overflow: "12" goes 1, then 1 * 10 + 2 = 12. `*jobs` is written only on
// success.
bool ParseJobs(const std::string& text, int* jobs) {
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return false;
  *jobs = value;
  return true;
}

}  // namespace

int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> folders;
  ConvertOptions options;
  options.jobs = DefaultConvertJobs();
  for (OptionScanner scan(args); scan.Next();) {
    if (scan.Is("--rotate-180")) {
      options.rotate_half = true;
    } else if (scan.Is("--jobs")) {
      const std::optional<std::string> jobs = scan.TakeValue();
      if (!jobs || !ParseJobs(*jobs, &options.jobs)) {
        err << "lumo convert: --jobs takes a number from 1 to 9999\n" << kUsage;
        return kExitUsage;
      }
    } else if (scan.IsOption()) {
      err << "lumo convert: unknown option '" << scan.arg() << "'\n" << kUsage;
      return kExitUsage;
    } else {
      folders.push_back(scan.arg());
    }
  }
  if (folders.size() != 2) {
    err << kUsage;
    return kExitUsage;
  }
  // An empty text means that the folders will do.
  if (std::string wrong = CheckConvertFolders(folders[0], folders[1]); !wrong.empty()) {
    err << "lumo convert: " << wrong << "\n";
    return kExitFailed;
  }

  // The progress line only where a person watches it.
  const bool show_progress = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
  if (show_progress) {
    options.progress = [&err](const ConvertProgress& p) {
      err << "\rconverting " << p.done << " of " << p.total << ": " << p.current << "\033[K"
          << std::flush;
    };
  }
  // Lives until the command returns, so the caller's handler comes back on each way out below.
  InterruptScope interrupt;
  options.cancel = &interrupted;
  auto summary = ConvertFolder(folders[0], folders[1], options);
  // Wipes the progress line so that the messages below start on a clean one.
  if (show_progress) err << "\r\033[K" << std::flush;
  if (!summary) {
    err << "lumo convert: " << kConvertErrorMessage << "\n"
        << "lumo convert: " << summary.error() << "\n";
    return kExitFailed;
  }
  for (const ConvertFailure& f : summary->failures)
    err << "lumo convert: " << f.name << ": " << f.reason << "\n";
  out << "converted " << summary->converted << ", passed over " << summary->passed_over
      << ", failed " << summary->failed << "\n";
  if (summary->cancelled) {
    err << "lumo convert: interrupted; the files not yet started were left out\n";
    return kExitInterrupted;
  }
  return kExitSuccess;
}

}  // namespace lumo::cli
