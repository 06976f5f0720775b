/*
 * Lists the candidate pages of the manual and returns the first that passes the test, so the order
 * in ManualPages decides which copy wins.
 */
#include "app/ui/help_manual.h"

#include <unistd.h>

namespace lumo::ui {

std::vector<std::string> ManualPages(const std::string& program_folder) {
  return {program_folder + "/manual/index.html",
          program_folder + "/" + LUMO_MANUAL_SUBDIR + "/index.html"};
}

std::optional<std::string> FindManual(const std::string& program_folder,
                                      const std::function<bool(const std::string& path)>& exists) {
  for (const std::string& page : ManualPages(program_folder)) {
    // Without a test from the caller, the page must be readable by this process, not merely
    // present.
    const bool there = exists ? exists(page) : ::access(page.c_str(), R_OK) == 0;
    if (there) return page;
  }
  return std::nullopt;
}

}  // namespace lumo::ui
