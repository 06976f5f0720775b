#pragma once
// Runs the lumo tool in-process and keeps what it printed.

#include <sstream>
#include <string>
#include <vector>

#include "cli/lumo_cli.h"

namespace lumo::test {

struct LumoOutcome {
  int status = 0;
  std::string out;
  std::string err;
};

inline LumoOutcome RunLumo(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = cli::Run(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace lumo::test
