#pragma once
// The program's binding to the memory manager component "QKMemDLL.dll". The component is loaded on
// the first create request and unloaded when the last instance is destroyed. Every access follows
// lock -> address -> work -> unlock -> flush; MemoryLock does that pairing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumo {

inline constexpr const char* kMemoryManagerLibrary = "QKMemDLL.dll";

class MemoryManager {
 public:
  // Null when the component or one of its 17 entry points is missing, or creation fails.
  static std::unique_ptr<MemoryManager> Create(const std::string& swap_file_path);
  ~MemoryManager();
  MemoryManager(const MemoryManager&) = delete;
  MemoryManager& operator=(const MemoryManager&) = delete;

  uint32_t instance() const { return instance_; }

  // 0 on failure; sizes that do not fit the component's 32-bit size fail.
  uint32_t Allocate(std::size_t size);
  void Free(uint32_t handle);
  void Reference(uint32_t handle);
  bool Lock();
  void Unlock();
  uint8_t* Address(uint32_t handle);
  void Flush(uint32_t handle);

  // How many create requests are alive (the binding's count).
  static int CreateCount();

 private:
  explicit MemoryManager(uint32_t instance) : instance_(instance) {}
  uint32_t instance_;
};

// One lock session. Blocks addressed through it are flushed after the unlock.
class MemoryLock {
 public:
  explicit MemoryLock(MemoryManager& manager) : manager_(manager), locked_(manager.Lock()) {}
  ~MemoryLock() { Release(); }
  MemoryLock(const MemoryLock&) = delete;
  MemoryLock& operator=(const MemoryLock&) = delete;

  bool locked() const { return locked_; }
  explicit operator bool() const { return locked_; }
  // Null without the lock or for an unknown block.
  uint8_t* Address(uint32_t handle);
  // Unlocks and flushes now instead of at the end of the scope.
  void Release();

 private:
  MemoryManager& manager_;
  bool locked_;
  std::vector<uint32_t> used_;
};

}  // namespace lumo
