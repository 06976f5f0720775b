/*
 * Binds the program to a dynamically loaded block allocator and pairs its calls.
 * MemoryManager::Create loads the library and resolves its entry points into one process-wide
 * binding, which the live managers share and count; the last destructor unloads it. The manager's
 * methods pass its instance number, and a block handle where one is needed, through typed casts of
 * those entries. MemoryLock sits on top: it remembers the handles it gave addresses for and
 * flushes them once it has unlocked.
 */
#include "platform/memory_manager.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/library.h"

namespace lumo {
namespace {

using CreateFn = uint32_t (*)(const char*);
using MallocFn = uint32_t (*)(uint32_t, uint32_t);
using HandleFn = uint32_t (*)(uint32_t, uint32_t);
using InstanceFn = uint32_t (*)(uint32_t);
using AddressFn = void* (*)(uint32_t, uint32_t);

// Looked up in this order; all must be present.
constexpr const char* kEntryPoints[17] = {
    "QKMM_CreateDLL",      "QKMM_mallocDLL",       "QKMM_freeDLL",         "QKMM_memcpyDLL",
    "QKMM_memcpy1DLL",     "QKMM_memcpy2DLL",      "QKMM_memsetDLL",       "QKMM_ZeroMemoryDLL",
    "QKMM_FlushMemoryDLL", "QKMM_FlushMemory1DLL", "QKMM_ReferenceMemDLL", "QKMM_lockDLL",
    "QKMM_unlockDLL",      "QKMM_GetAddressDLL",   "QKMM_IsMemoryDLL",     "QKMM_IsHandleDLL",
    "QKMM_DestroyDLL",
};
// Indices into kEntryPoints, so both must change together. The explicit values skip names that are
// looked up but not called here: kFlush = 8 is QKMM_FlushMemoryDLL, and kAddress counts on from 10
// to 13.
enum Entry {
  kCreate,
  kMalloc,
  kFree,
  kFlush = 8,
  kReference = 10,
  kLock,
  kUnlock,
  kAddress,
  kDestroy = 16
};

struct Binding {
  std::mutex mutex;
  SharedLibrary library;
  void* entries[17] = {};
  int creates = 0;
};

Binding& GetBinding() {
  // Never deleted, so the mutex is still there for a manager destroyed during static teardown.
  static Binding* binding = new Binding();
  return *binding;
}

template <class F>
F EntryAs(int index) {
  return reinterpret_cast<F>(GetBinding().entries[index]);
}

}  // namespace

std::unique_ptr<MemoryManager> MemoryManager::Create(const std::string& swap_file_path) {
  Binding& b = GetBinding();
  std::lock_guard lock(b.mutex);
  if (!b.library) {
    b.library = SharedLibrary::Load(kMemoryManagerLibrary);
    if (!b.library) return nullptr;
    for (int i = 0; i < 17; ++i) {
      b.entries[i] = b.library.Symbol(kEntryPoints[i]);
      if (b.entries[i] == nullptr) {
        std::fill(std::begin(b.entries), std::end(b.entries), nullptr);
        if (b.creates == 0) b.library = SharedLibrary();
        return nullptr;
      }
    }
  }
  ++b.creates;
  uint32_t instance = EntryAs<CreateFn>(kCreate)(swap_file_path.c_str());
  if (instance == 0) {
    if (--b.creates == 0) b.library = SharedLibrary();
    return nullptr;
  }
  return std::unique_ptr<MemoryManager>(new MemoryManager(instance));
}

MemoryManager::~MemoryManager() {
  Binding& b = GetBinding();
  std::lock_guard lock(b.mutex);
  // Has to run before the entries are cleared and the library goes.
  EntryAs<InstanceFn>(kDestroy)(instance_);
  if (--b.creates == 0) {
    std::fill(std::begin(b.entries), std::end(b.entries), nullptr);
    b.library = SharedLibrary();
  }
}

int MemoryManager::CreateCount() {
  Binding& b = GetBinding();
  std::lock_guard lock(b.mutex);
  return b.creates;
}

uint32_t MemoryManager::Allocate(std::size_t size) {
  // A 64-bit size must be refused before the cast: 4294967297 would wrap to 1 and yield a one-byte
  // block.
  if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return 0;
  return EntryAs<MallocFn>(kMalloc)(instance_, uint32_t(size));
}

void MemoryManager::Free(uint32_t handle) {
  if (handle != 0) EntryAs<HandleFn>(kFree)(instance_, handle);
}

void MemoryManager::Reference(uint32_t handle) {
  if (handle != 0) EntryAs<HandleFn>(kReference)(instance_, handle);
}

bool MemoryManager::Lock() {
  // Only the low byte is the answer: 0x100 counts as failure, 1 as success.
  return (EntryAs<InstanceFn>(kLock)(instance_) & 0xFF) != 0;
}

void MemoryManager::Unlock() {
  EntryAs<InstanceFn>(kUnlock)(instance_);
}

uint8_t* MemoryManager::Address(uint32_t handle) {
  return static_cast<uint8_t*>(EntryAs<AddressFn>(kAddress)(instance_, handle));
}

void MemoryManager::Flush(uint32_t handle) {
  if (handle != 0) EntryAs<HandleFn>(kFlush)(instance_, handle);
}

uint8_t* MemoryLock::Address(uint32_t handle) {
  if (!locked_ || handle == 0) return nullptr;
  uint8_t* address = manager_.Address(handle);
  if (address != nullptr && std::find(used_.begin(), used_.end(), handle) == used_.end())
    used_.push_back(handle);
  return address;
}

void MemoryLock::Free(ManagedBlock& block) {
  // Without this, Release would flush a handle whose block is already gone.
  if (!block.shared())
    used_.erase(std::remove(used_.begin(), used_.end(), block.get()), used_.end());
  block.reset();
}

void MemoryLock::Release() {
  if (!locked_) return;
  // Cleared first, so the destructor does nothing after an explicit Release.
  locked_ = false;
  manager_.Unlock();
  // The flush must follow the unlock, since unlocking is what puts the used blocks on the
  // component's list of blocks awaiting a flush.
  for (uint32_t handle : used_) manager_.Flush(handle);
  used_.clear();
}

}  // namespace lumo
