#pragma once
// How the lumo tool speaks about failures: every line on standard error starts with
// "lumo COMMAND: "; the program's own message comes first, then one line with the path and what
// exactly was wrong with it.

#include <optional>
#include <ostream>
#include <string>

#include "imaging/picture_codec.h"

namespace lumo::cli {

class Reporter {
 public:
  Reporter(std::ostream& err, std::string command)
      : err_(err), prefix_("lumo " + std::move(command) + ": ") {}

  // The program's message, a usage problem, a refusal; each of its lines starts as every line does.
  void Say(const std::string& text) const {
    for (size_t from = 0;;) {
      const size_t end = text.find('\n', from);
      err_ << prefix_ << text.substr(from, end - from) << "\n";
      if (end == std::string::npos) return;
      from = end + 1;
    }
  }
  // "PATH: reason".
  void Reason(const std::string& path, const std::string& reason) const {
    err_ << prefix_ << path << ": " << reason << "\n";
  }
  std::ostream& stream() const { return err_; }

 private:
  std::ostream& err_;
  std::string prefix_;
};

// Why a picture file could not be taken, found by reading it again as the loaders would; only
// asked after a failure, so the second read costs nothing on the way that works. `refused` says
// the command showed a message of its own, which then explains a file that reads well.
std::string PictureFileProblem(const std::string& path, bool refused = false);

// A whole decimal number filling all of `text`; nothing when it is not one or does not fit.
std::optional<long long> ParseWholeNumber(const std::string& text);

// `picture` encoded as `type` (JPEG at quality 90) and written over `path`; the exit status, 0 or
// 2 with the reason said.
int WritePictureOut(const Reporter& report, const std::string& path, PictureType type,
                    const RasterImage& picture);

}  // namespace lumo::cli
