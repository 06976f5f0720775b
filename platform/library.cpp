/*
 * Loads components by name and counts the loads of each, keeping one record per lower-case file
 * name in a registry behind a mutex. SharedLibrary::Load finds or makes the record, Symbol looks
 * up exports in a built-in table or through dlsym, and Unload drops the record with its last load.
 * LoadLibraryObject builds on these: the load passes to the created object, and
 * ReleaseLibraryObject gives it back. The sets of missing names are checked at load and lookup
 * time, so tests can switch them while the program runs.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/ascii.h"
#include "platform/builtin_components.h"

namespace lumo {

// A ModuleHandle points straight at this record, so it is valid only until the last load is given
// back. Once stored, a record has either builtin or dl set, and loads is at least 1 whenever the
// mutex is free.
struct ModuleRecord {
  std::string key;  // lower-case file name
  const BuiltinComponent* builtin = nullptr;
  void* dl = nullptr;
  int loads = 0;
};

namespace {

// The mutex guards all three containers and the load counts in the records.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<ModuleRecord>> modules;
  std::set<std::string> missing_components;
  std::set<std::pair<std::string, std::string>> missing_exports;
};

// An object of static storage, not a block kept for good: the page-layout bridge carries its own
// copy of this loader, and every load of the bridge would otherwise leave one registry behind.
// Nothing of static storage holds a component, so nothing uses it after its destruction.
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

// "QKScl.dll" -> "libQKScl.so"
std::string SharedObjectName(std::string_view file_name) {
  std::string base(file_name);
  // The ending is matched in either case, but the rest keeps the caller's spelling: "Foo.DLL"
  // gives "libFoo.so", and a bare "Foo" gives the same.
  if (base.size() > 4 && AsciiLowerCopy(base.substr(base.size() - 4)) == ".dll")
    base.resize(base.size() - 4);
  return "lib" + base + ".so";
}

}  // namespace

std::optional<std::string> FindExecutableFolder() {
  char buffer[4096];
  // readlink writes no closing zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::nullopt;
  std::string path(buffer, size_t(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return path.substr(0, slash);
}

std::string ExecutableFolder() {
  return FindExecutableFolder().value_or(".");
}

// The order matters: Load takes the first folder that holds the file, so a copy beside the
// executable wins over the installed one.
std::vector<std::string> ComponentFolders() {
  const std::string beside = ExecutableFolder();
  return {beside, beside + "/" + LUMO_COMPONENT_SUBDIR};
}

std::string SampleFolderHolding(std::string_view name) {
  const std::string beside = ExecutableFolder();
  for (const std::string& folder : {beside, beside + "/" + LUMO_SAMPLE_SUBDIR})
    if (::access((folder + "/" + std::string(name)).c_str(), R_OK) == 0) return folder;
  return beside;
}

SharedLibrary::~SharedLibrary() {
  Unload(module_);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : module_(other.module_), error_(std::move(other.error_)) {
  // Emptying the source keeps its destructor from giving back the load that now belongs here.
  other.module_ = nullptr;
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  // Without this check, assigning an object to itself would unload the module it goes on holding.
  if (this != &other) {
    Unload(module_);
    module_ = other.module_;
    error_ = std::move(other.error_);
    other.module_ = nullptr;
  }
  return *this;
}

SharedLibrary SharedLibrary::Load(std::string_view file_name) {
  SharedLibrary result;
  if (file_name.empty()) {
    result.error_ = "no library name";
    return result;
  }
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  // Names that differ only in case share one record, so "X.dll" and "x.DLL" count as two loads of
  // one module.
  std::string key = AsciiLowerCopy(file_name);
  // Checked before the table of loaded modules, so a component marked missing refuses new loads
  // even while earlier ones are still held.
  if (registry.missing_components.count(key)) {
    result.error_ = std::string(file_name) + " is missing";
    return result;
  }
  // This puts an empty slot in the map for a new name, so a failed load has to erase it again.
  auto& slot = registry.modules[key];
  if (!slot) {
    auto record = std::make_unique<ModuleRecord>();
    record->key = key;
    record->builtin = FindBuiltinComponent(key);
    if (record->builtin == nullptr) {
      // The first folder that holds the file decides; a file there that does not load is an
      // error of its own, not a reason to take another copy from elsewhere.
      const std::vector<std::string> folders = ComponentFolders();
      // When no folder holds the file, this path goes to dlopen all the same, so that the error
      // names the first place looked in.
      std::string path = folders.front() + "/" + SharedObjectName(file_name);
      for (const std::string& folder : folders) {
        const std::string candidate = folder + "/" + SharedObjectName(file_name);
        if (::access(candidate.c_str(), F_OK) == 0) {
          path = candidate;
          break;
        }
      }
      // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
      // keeps the component's names from serving libraries loaded after it.
      record->dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (record->dl == nullptr) {
        const char* why = dlerror();
        result.error_ = why ? why : ("cannot load " + path);
        // Leaves no trace of the failure, so a later Load tries again. The slot reference is dead
        // from here on.
        registry.modules.erase(key);
        return result;
      }
    }
    slot = std::move(record);
  }
  ++slot->loads;
  result.module_ = slot.get();
  return result;
}

void SharedLibrary::Unload(ModuleHandle module) {
  if (module == nullptr) return;
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  // After two loads the first Unload goes from 2 to 1 and returns; the second reaches 0, closes
  // the library and erases the record.
  if (--module->loads > 0) return;
  if (module->dl != nullptr) dlclose(module->dl);
  registry.modules.erase(module->key);
}

// Hands the load to the caller, who must pass the handle to Unload later.
ModuleHandle SharedLibrary::Release() {
  ModuleHandle module = module_;
  module_ = nullptr;
  return module;
}

void* SharedLibrary::Symbol(const char* name) const {
  return ModuleSymbol(module_, name);
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  Registry& registry = GetRegistry();
  {
    // The lock covers only the set of missing exports. The record is read without it below, so the
    // caller must hold a load for the whole call.
    std::lock_guard lock(registry.mutex);
    if (registry.missing_exports.count({module->key, name})) return nullptr;
  }
  if (module->builtin != nullptr) {
    const BuiltinComponent& c = *module->builtin;
    for (size_t i = 0; i < c.export_count; ++i) {
      if (std::string_view(c.exports[i].name) == name) return c.exports[i].address;
    }
    return nullptr;
  }
  return dlsym(module->dl, name);
}

LibraryObject* LoadLibraryObject(const char* file_name) {
  if (file_name == nullptr) return nullptr;
  SharedLibrary library = SharedLibrary::Load(file_name);
  if (!library) return nullptr;
  auto create = reinterpret_cast<CreateClassOnceFunction>(library.Symbol("CreateClassOnce"));
  // On this and the next early return the library's destructor gives the load back.
  if (create == nullptr) return nullptr;
  LibraryObject* object = create(library.handle());
  if (object == nullptr) return nullptr;
  library.Release();  // the object's module now carries this load
  return object;
}

void ReleaseLibraryObject(LibraryObject*& object) {
  if (object != nullptr) {
    // The module has to be read first, since the object frees itself in Delete. Unload comes last
    // because the object's code may lie in the library being closed.
    ModuleHandle module = object->Module();
    if (module != nullptr) {
      object->Delete(1);
      SharedLibrary::Unload(module);
    }
  }
  object = nullptr;
}

void SetComponentMissing(std::string_view file_name, bool missing) {
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  if (missing)
    registry.missing_components.insert(AsciiLowerCopy(file_name));
  else
    registry.missing_components.erase(AsciiLowerCopy(file_name));
}

void SetExportMissing(std::string_view file_name, std::string_view export_name, bool missing) {
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  // The file name is lowered to match the record's key, while the export name keeps its case, as
  // symbol lookup is case-sensitive.
  std::pair<std::string, std::string> key{AsciiLowerCopy(file_name), std::string(export_name)};
  if (missing)
    registry.missing_exports.insert(key);
  else
    registry.missing_exports.erase(key);
}

void ResetComponentControls() {
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  registry.missing_components.clear();
  registry.missing_exports.clear();
}

int ModuleLoadCount(std::string_view file_name) {
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.modules.find(AsciiLowerCopy(file_name));
  return it == registry.modules.end() ? 0 : it->second->loads;
}

}  // namespace lumo
