/*
 * Keeps the choice of temporary folder in a single setting: a stored value means the user's
 * folder, and no value means the system's. Reading and applying both give up first if the settings
 * are missing or unavailable.
 */
#include "dialogs/temporary_path.h"

#include <filesystem>
#include <system_error>

namespace lumo {

TemporaryPathStart ReadTemporaryPath(const SettingsStore* settings) {
  TemporaryPathStart start;
  if (settings == nullptr || !settings->Available()) return start;
  // Presence alone decides, so even an empty stored text selects the user's choice.
  if (std::optional<std::string> folder = settings->ReadString(kTemporaryPathValue)) {
    start.choice = TemporaryChoice::kUser;
    start.folder = *folder;
  } else {
    start.choice = TemporaryChoice::kSystem;
    start.folder_enabled = false;
  }
  return start;
}

TemporaryPathResult ApplyTemporaryPath(SettingsStore* settings, bool user,
                                       const std::string& folder) {
  if (settings == nullptr || !settings->Available()) return TemporaryPathResult::kNotStored;
  if (!user) {
    settings->RemoveValue(kTemporaryPathValue);
    return TemporaryPathResult::kRemoved;
  }
  // Checked before writing, so a wrong folder leaves the earlier value in place.
  if (!IsExistingFolder(folder)) return TemporaryPathResult::kNoDirectory;
  settings->WriteString(kTemporaryPathValue, folder);
  return TemporaryPathResult::kStored;
}

bool IsExistingFolder(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  // The error code overload reports failure as false instead of throwing.
  return std::filesystem::is_directory(path, error);
}

}  // namespace lumo
