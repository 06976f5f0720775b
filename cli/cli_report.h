#pragma once
// How the lumo tool speaks about failures: every line on standard error starts with
// "lumo COMMAND: "; the program's own message comes first, then one line with the path and what
// exactly was wrong with it.

#include <ostream>
#include <string>

namespace lumo::cli {

class Reporter {
 public:
  Reporter(std::ostream& err, std::string command)
      : err_(err), prefix_("lumo " + std::move(command) + ": ") {}

  // The program's message, a usage problem, a refusal.
  void Say(const std::string& text) const { err_ << prefix_ << text << "\n"; }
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

}  // namespace lumo::cli
