#pragma once
// Start-up and close rules that are not windows: where the swap file and the localisation file
// live, how the memory manager is created from the settings, and the order of the close procedure.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/memory_manager.h"

namespace lumo {

inline constexpr const char* kSwapFileName = "Nalo2Temporary.tmp";
inline constexpr const char* kLocalisationFileName = "NaloML.ini";
inline constexpr const char* kSettingsOrganisation = "Vexa";
inline constexpr const char* kSettingsApplication = "Nalo Maruvel Deluxe";
inline constexpr const char* kTemporaryPathValue = "TemporaryPath";
// The setting is read into a buffer of this many bytes, terminator included.
inline constexpr std::size_t kSettingBufferSize = 260;

// The settings key, as the program sees it.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // False when the key cannot be opened or created.
  virtual bool Available() const = 0;
  // Nothing when the value is missing or unreadable; an empty text is a successful read.
  virtual std::optional<std::string> ReadString(const std::string& name) const = 0;
  virtual bool WriteString(const std::string& name, const std::string& value) = 0;
  // Deletes the value; false when it could not be deleted. Stores that cannot delete keep the
  // default.
  virtual bool RemoveValue(const std::string& /*name*/) { return false; }
};

// The system temporary folder, empty when there is none.
std::string SystemTemporaryFolder();

// Folder + separator + "Nalo2Temporary.tmp", nothing added or removed besides (a folder that ends
// in a separator gives a doubled one). Empty when there is no folder at all.
std::string SwapFilePath(const std::optional<std::string>& folder);

// The folder from the TemporaryPath value when the key is available and the value reads (at most
// 259 characters), else the system temporary folder.
std::optional<std::string> SwapFolder(const SettingsStore* settings,
                                      const std::string& system_temporary_folder);

// Null when no folder results, the component is missing, or creation fails: the program then
// quits at once without a message.
std::unique_ptr<MemoryManager> CreateMemoryManager(const SettingsStore* settings,
                                                   const std::string& system_temporary_folder);

// The executable's path cut at its last separator, then "/NaloML.ini".
std::string LocalisationFilePath(const std::string& executable_path);
std::string ExecutablePath();

// What the close procedure needs of the main window.
class CloseHost {
 public:
  virtual ~CloseHost() = default;
  virtual bool HasDocumentWindow() const = 0;
  virtual void DestroyActiveDocumentWindow() = 0;
  virtual void DestroyMemoryManager() = 0;
  virtual void PostQuit(int exit_code) = 0;
};

// Destroys every document window without asking, then the memory manager, then posts quit 0.
void RunCloseProcedure(CloseHost& host);

}  // namespace lumo
