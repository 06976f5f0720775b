#pragma once
// One walk over a command's arguments: options by name, the value an option takes, the rest as
// operands.
//
//   for (OptionScanner scan(args); scan.Next();) {
//     if (scan.Is("--json")) json = true;
//     else if (scan.Is("--size")) size = scan.TakeValue();
//     else if (scan.IsOption()) return Unknown(scan.arg());
//     else files.push_back(scan.arg());
//   }

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::cli {

class OptionScanner {
 public:
  explicit OptionScanner(const std::vector<std::string>& args) : args_(args) {}

  // Steps to the next argument; false after the last.
  bool Next() {
    if (next_ >= args_.size()) return false;
    at_ = next_++;
    return true;
  }
  const std::string& arg() const { return args_[at_]; }
  bool Is(std::string_view option) const { return arg() == option; }
  // Anything that starts with '-' and that no option took.
  bool IsOption() const { return !arg().empty() && arg()[0] == '-'; }
  // The argument after the current one, taken as its value; nothing after the last argument.
  std::optional<std::string> TakeValue() {
    if (next_ >= args_.size()) return std::nullopt;
    return args_[next_++];
  }

 private:
  const std::vector<std::string>& args_;
  std::size_t at_ = 0;
  std::size_t next_ = 0;
};

}  // namespace lumo::cli
