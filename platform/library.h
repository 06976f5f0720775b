#pragma once
// Loading of the components the program binds by file name ("X.dll"). A name first resolves to a
// component built into this program; otherwise "libX.so" is opened with dlopen from the first of
// the component folders that holds it. Tests can make any component (or one of its exports)
// missing.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

struct ModuleRecord;
using ModuleHandle = ModuleRecord*;

struct BuiltinExport {
  const char* name;
  void* address;
};

struct BuiltinComponent {
  const char* file_name;
  const BuiltinExport* exports;
  std::size_t export_count;
};

// A loaded module, unloaded when the owner goes away unless ownership was released.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Empty on failure; error() says why.
  static SharedLibrary Load(std::string_view file_name);
  static void Unload(ModuleHandle module);

  explicit operator bool() const { return module_ != nullptr; }
  void* Symbol(const char* name) const;
  ModuleHandle handle() const { return module_; }
  ModuleHandle Release();
  const std::string& error() const { return error_; }

 private:
  ModuleHandle module_ = nullptr;
  std::string error_;
};

void* ModuleSymbol(ModuleHandle module, const char* name);

// The object a component hands out through its CreateClassOnce export.
class LibraryObject {
 public:
  // Deletes the object; flag 1 means the object frees itself.
  virtual void Delete(int flag) = 0;
  virtual ModuleHandle Module() const = 0;

 protected:
  virtual ~LibraryObject() = default;
};

using CreateClassOnceFunction = LibraryObject* (*)(ModuleHandle module);

LibraryObject* LoadLibraryObject(const char* file_name);
// Deletes the object and unloads its module; the caller's pointer is cleared in any case.
void ReleaseLibraryObject(LibraryObject*& object);

struct LibraryObjectRelease {
  void operator()(LibraryObject* object) const { ReleaseLibraryObject(object); }
};
template <class T = LibraryObject>
using LibraryObjectPtr = std::unique_ptr<T, LibraryObjectRelease>;

// Loads a component object and checks its concrete type; null when missing or of another type.
template <class T>
LibraryObjectPtr<T> LoadComponent(const char* file_name) {
  LibraryObject* object = LoadLibraryObject(file_name);
  if (object == nullptr) return nullptr;
  if (auto* typed = dynamic_cast<T*>(object)) return LibraryObjectPtr<T>(typed);
  ReleaseLibraryObject(object);
  return nullptr;
}

// Test controls. A missing component fails to load; a missing export is not found.
void SetComponentMissing(std::string_view file_name, bool missing);
void SetExportMissing(std::string_view file_name, std::string_view export_name, bool missing);
void ResetComponentControls();
// How many loads of the module are outstanding (0 when it is not loaded).
int ModuleLoadCount(std::string_view file_name);

// Folder of the running executable, without a trailing separator.
std::string ExecutableFolder();
// Where a component ("X.dll" as "libX.so") is looked for, in order: beside the executable (the
// build tree, a copy carried around), then the installed component folder relative to it
// (bin/../lib/<multiarch>/lumo).
std::vector<std::string> ComponentFolders();
// The folder of the program's sample photos: beside the executable when `name` is there, else the
// installed sample folder relative to it (bin/../share/lumo/samples) when it is there, else beside
// the executable.
std::string SampleFolderHolding(std::string_view name);
// The same, or nothing when the system cannot say where the executable is.
std::optional<std::string> FindExecutableFolder();

}  // namespace lumo
