#include "editor/unsaved_changes.h"

#include <filesystem>

#include "settings/localisation.h"

namespace lumo {

std::string SaveChangesQuestion(const std::string& name) {
  const std::string format = LookupText("File", kSaveChangesQuestion);
  // The localised text may move the name, or leave it out; nothing else in it is a format.
  const std::size_t at = format.find("%s");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + name + format.substr(at + 2);
}

bool ConfirmClose(bool changed, const std::string& name, UnsavedChangesHost& host) {
  if (!changed) return true;
  switch (host.AskSaveChanges(SaveChangesQuestion(name), LookupText("File", kSaveChangesCaption))) {
    case UnsavedAnswer::kSave:
      return host.SaveDocument();
    case UnsavedAnswer::kDiscard:
      return true;
    case UnsavedAnswer::kCancel:
      break;
  }
  return false;
}

std::string DocumentDisplayName(std::string_view path, std::string_view name) {
  if (path.empty()) return std::string(name);
  return std::filesystem::path(path).filename().string();
}

std::string ProposedSavePath(std::string_view path, std::string_view name,
                             std::string_view extension) {
  std::string suffix;
  if (!extension.empty()) {
    suffix = '.';
    suffix += extension;  // not "." + string: GCC 12 at -O3 warns falsely of that temporary
  }
  if (path.empty()) return std::string(name) + suffix;
  const std::filesystem::path from(path);
  std::filesystem::path proposed = from.parent_path() / from.stem();
  proposed += suffix;
  return proposed.string();
}

}  // namespace lumo
