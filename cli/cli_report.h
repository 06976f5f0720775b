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
  // A failure about the file at `path`: its text as it stands when it names the file already.
  void Failed(const std::string& path, const Status& failure) const {
    if (failure.message().rfind(path + ": ", 0) == 0)
      Say(failure.message());
    else
      Reason(path, failure.message());
  }
  std::ostream& stream() const { return err_; }

 private:
  std::ostream& err_;
  std::string prefix_;
};

// A whole decimal number filling all of `text`; nothing when it is not one or does not fit.
std::optional<long long> ParseWholeNumber(const std::string& text);

// `picture` encoded as `type` (JPEG at quality 90) and written over `path`; the exit status, 0 or
// 2 with the reason said.
int WritePictureOut(const Reporter& report, const std::string& path, PictureType type,
                    const RasterImage& picture);

}  // namespace lumo::cli
