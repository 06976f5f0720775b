#pragma once
// The program's binding to the memory manager component "QKMemDLL.dll". The component is loaded on
// the first create request and unloaded when the last instance is destroyed. Every access follows
// lock -> address -> work -> unlock -> flush; MemoryLock does that pairing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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

// One reference on a memory-manager block, given back when the handle goes. Move-only; Share()
// takes a further reference for a second owner (an undo snapshot, say).
class ManagedBlock {
 public:
  ManagedBlock() = default;
  // Takes over a reference the caller holds (0 gives an empty handle).
  ManagedBlock(MemoryManager* manager, uint32_t handle)
      : manager_(handle != 0 ? manager : nullptr),
        handle_(manager != nullptr ? handle : 0),
        owners_(handle_ != 0 ? std::make_shared<char>() : nullptr) {}
  // Empty when the manager cannot give a block of that size.
  static ManagedBlock Allocate(MemoryManager& manager, std::size_t size) {
    return ManagedBlock(&manager, manager.Allocate(size));
  }
  ~ManagedBlock() { reset(); }
  ManagedBlock(ManagedBlock&& other) noexcept
      : manager_(std::exchange(other.manager_, nullptr)),
        handle_(std::exchange(other.handle_, 0)),
        owners_(std::move(other.owners_)) {}
  ManagedBlock& operator=(ManagedBlock&& other) noexcept {
    if (this != &other) {
      reset();
      manager_ = std::exchange(other.manager_, nullptr);
      handle_ = std::exchange(other.handle_, 0);
      owners_ = std::move(other.owners_);
    }
    return *this;
  }
  ManagedBlock(const ManagedBlock&) = delete;
  ManagedBlock& operator=(const ManagedBlock&) = delete;

  ManagedBlock Share() const {
    if (handle_ == 0) return {};
    manager_->Reference(handle_);
    ManagedBlock second(manager_, handle_);
    second.owners_ = owners_;
    return second;
  }
  void reset() {
    if (handle_ != 0) manager_->Free(handle_);
    manager_ = nullptr;
    handle_ = 0;
    owners_.reset();
  }
  // Forgets the block without giving the reference back (for a block the manager no longer
  // knows, which cannot be freed either).
  void Forget() {
    manager_ = nullptr;
    handle_ = 0;
    owners_.reset();
  }
  uint32_t get() const { return handle_; }
  // Another handle made by Share() holds the block too.
  bool shared() const { return owners_.use_count() > 1; }
  explicit operator bool() const { return handle_ != 0; }

 private:
  MemoryManager* manager_ = nullptr;
  uint32_t handle_ = 0;
  std::shared_ptr<char> owners_;  // one per block, copied by Share()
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
  uint8_t* Address(const ManagedBlock& block) { return Address(block.get()); }
  // Unlocks and flushes now instead of at the end of the scope.
  void Release();
  // Gives the handle's reference back while the lock is held. A block that goes with it is not
  // flushed after the unlock; one that another handle still holds is.
  void Free(ManagedBlock& block);

 private:
  MemoryManager& manager_;
  bool locked_;
  std::vector<uint32_t> used_;
};

}  // namespace lumo
