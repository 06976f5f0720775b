#pragma once
// The Temporary Path dialog's rules without its window: what it shows from the settings, and
// what OK stores. The swap-file folder it writes takes effect at the next start.

#include <string>

#include "settings/startup.h"

namespace lumo {

inline constexpr const char* kTemporarySection = "Temporary";
inline constexpr const char* kTemporaryCaption = "Select Temporary Path";
inline constexpr const char* kTemporarySystemText = "Using System Definition";
inline constexpr const char* kTemporaryUserText = "Using User's Definition";
inline constexpr const char* kTemporaryBrowser = "Browser";
inline constexpr const char* kTemporaryOk = "OK";
inline constexpr const char* kTemporaryCancel = "Cancel";
// Shown as they are, without a lookup.
inline constexpr const char* kNoDirectoryMessage = "Can't find this directory!";
inline constexpr const char* kNoDirectoryCaption = "Error";

// Control numbers of the Temporary Path dialog.
namespace temporary_dialog {
inline constexpr int kSystem = 1006, kUser = 1007, kFolder = 1008;
inline constexpr int kOk = 1, kCancel = 2;
}  // namespace temporary_dialog

enum class TemporaryChoice { kNone, kSystem, kUser };

struct TemporaryPathStart {
  TemporaryChoice choice = TemporaryChoice::kNone;  // kNone when the key cannot be opened
  std::string folder;
  bool folder_enabled = true;
};

TemporaryPathStart ReadTemporaryPath(const SettingsStore* settings);

enum class TemporaryPathResult {
  kStored,       // the user's folder became TemporaryPath
  kRemoved,      // the value was deleted: the system folder is used
  kNotStored,    // the key cannot be opened: the dialog ends with nothing stored
  kNoDirectory,  // the user's folder does not exist: the message, and the dialog stays
};

// OK with the user's choice (`user` is the "Using User's Definition" button) and the field's text.
TemporaryPathResult ApplyTemporaryPath(SettingsStore* settings, bool user,
                                       const std::string& folder);

// An existing folder; a file of that name, an empty text or an unreadable path do not count.
bool IsExistingFolder(const std::string& path);

}  // namespace lumo
