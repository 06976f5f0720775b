/*
 * Works out the paths needed at start-up and runs the closing steps. The swap folder comes from
 * the settings if they hold a value that fits, otherwise from the system's temporary folder;
 * CreateMemoryManager passes the resulting file path on, or returns null when there is no folder.
 */
#include "settings/startup.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace lumo {

std::string SystemTemporaryFolder() {
  // The error_code form reports failure without throwing; the empty string then means "no folder"
  // to SwapFolder.
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::string() : folder.string();
}

std::string SwapFilePath(const std::optional<std::string>& folder) {
  if (!folder) return std::string();
  return *folder + "/" + kSwapFileName;
}

std::optional<std::string> SwapFolder(const SettingsStore* settings,
                                      const std::string& system_temporary_folder) {
  if (settings != nullptr && settings->Available()) {
    // The value is read into a 260-byte buffer: one that does not fit is a failed read, never a
    // folder name cut short.
    auto value = settings->ReadString(kTemporaryPathValue);
    // Strictly smaller, which leaves room for a terminator.
    if (value && value->size() < kSettingBufferSize) return value;
  }
  if (system_temporary_folder.empty()) return std::nullopt;
  return system_temporary_folder;
}

std::unique_ptr<MemoryManager> CreateMemoryManager(const SettingsStore* settings,
                                                   const std::string& system_temporary_folder) {
  std::string path = SwapFilePath(SwapFolder(settings, system_temporary_folder));
  if (path.empty()) return nullptr;
  return MemoryManager::Create(path);
}

std::string LocalisationFilePath(const std::string& executable_path) {
  // "/opt/app/run" gives the folder "/opt/app".
  size_t slash = executable_path.rfind('/');
  std::string folder =
      slash == std::string::npos ? std::string() : executable_path.substr(0, slash);
  return folder + "/" + kLocalisationFileName;
}

std::string ExecutablePath() {
  std::error_code error;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : p.string();
}

// Document windows go first, then the memory manager, and quitting is posted last. The loop ends
// only once the host reports no document window.
void RunCloseProcedure(CloseHost& host) {
  while (host.HasDocumentWindow()) host.DestroyActiveDocumentWindow();
  host.DestroyMemoryManager();
  host.PostQuit(0);
}

}  // namespace lumo
