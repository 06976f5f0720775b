#pragma once
// Where Help finds the user manual: beside the program in the build tree, then in the installed
// documentation folder relative to the program (bin/../share/doc/lumo/manual), so one build works
// from the build tree, from cmake --install and from the package.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumo::ui {

// English keys in section "Help"; %s stands for the page looked for last.
inline constexpr const char* kManualMissingMessage =
    "The user manual cannot be found. It belongs in %s.";
inline constexpr const char* kManualNotShownMessage =
    "No web browser could show the user manual %s.";

// The manual's first page in each place it may be, in the order they are looked at.
std::vector<std::string> ManualPages(const std::string& program_folder);
// The first of them that exists; nothing when none does.
std::optional<std::string> FindManual(
    const std::string& program_folder,
    const std::function<bool(const std::string& path)>& exists = nullptr);

}  // namespace lumo::ui
