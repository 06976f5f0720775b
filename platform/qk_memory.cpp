/*
 * Keeps reference-counted memory blocks behind numeric handles and checks how callers lock and
 * flush them. The state sits in one process-wide record under a single mutex: instances by number,
 * each with its own blocks, lock flag and fault counts. Most exported functions go through With,
 * which takes the mutex and finds the instance. A handle enters used_under_lock when its address
 * is taken, moves to awaiting_flush at the unlock, and leaves when it is flushed or freed; one
 * still waiting at the next lock or at destruction is a fault.
 */
#include "platform/qk_memory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/zeroed_memory.h"

namespace lumo::qkmem {
namespace {

struct BlockDeleter {
  // Comes from AllocateZeroed and has to go back to FreeZeroed with the pointer.
  size_t mapped = 0;
  void operator()(uint8_t* p) const { FreeZeroed({p, mapped}); }
};
using BlockBytes = std::unique_ptr<uint8_t, BlockDeleter>;

BlockBytes NewBlockBytes(size_t size) {
  const ZeroedBytes z = AllocateZeroed(size);
  return BlockBytes(z.bytes, BlockDeleter{z.mapped});
}

struct Block {
  BlockBytes bytes;
  uint32_t size = 0;
  // Starts at 1, the reference held by whoever called QKMM_mallocDLL.
  int references = 1;
};

struct Instance {
  std::string swap_path;
  std::map<uint32_t, Block> blocks;
  uint32_t next_handle = 1;
  bool locked = false;
  std::set<uint32_t> used_under_lock;
  std::set<uint32_t> awaiting_flush;
  Faults faults;
  std::vector<std::string> log;
};

struct State {
  std::mutex mutex;
  std::map<uint32_t, std::unique_ptr<Instance>> instances;
  uint32_t next_instance = 1;
  // Kept outside the instances so that it survives their removal.
  int total_faults = 0;
};

State& GetState() {
  static State* state = new State();
  return *state;
}

// The caller holds the state mutex. `counter` picks which field of Faults to raise; both counts go
// on rising after the log is full at 64 entries.
void Fault(State& s, Instance& inst, int Faults::*counter, std::string what) {
  ++(inst.faults.*counter);
  ++s.total_faults;
  if (inst.log.size() < 64) inst.log.push_back(std::move(what));
}

Instance* Find(State& s, uint32_t instance) {
  auto it = s.instances.find(instance);
  return it == s.instances.end() ? nullptr : it->second.get();
}

Block* FindBlock(State& s, Instance& inst, uint32_t handle, const char* op) {
  auto it = inst.blocks.find(handle);
  if (it == inst.blocks.end()) {
    Fault(s, inst, &Faults::unknown_handle,
          std::string(op) + ": unknown handle " + std::to_string(handle));
    return nullptr;
  }
  return &it->second;
}

// Runs fn(state, instance) under the state lock; returns fallback for an unknown instance.
template <class F, class R>
R With(uint32_t instance, R fallback, F fn) {
  // The mutex is not recursive, so fn must not call an exported function or anything else that
  // comes back through With. QKMM_ZeroMemoryDLL can delegate because it does not hold the lock
  // itself.
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  Instance* inst = Find(s, instance);
  if (inst == nullptr) return fallback;
  return fn(s, *inst);
}

}  // namespace

FailureSchedule& AllocationFailures() {
  static FailureSchedule schedule;
  return schedule;
}

// Asked only once a lock request has passed the double-lock check, so a refused second lock does
// not consult it.
FailureSchedule& LockFailures() {
  static FailureSchedule schedule;
  return schedule;
}

uint32_t QKMM_CreateDLL(const char* swap_path) {
  if (swap_path == nullptr || *swap_path == '\0') return 0;
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  auto inst = std::make_unique<Instance>();
  inst->swap_path = swap_path;
  // Numbers start at 1, which leaves 0 free to mean failure.
  uint32_t id = s.next_instance++;
  s.instances[id] = std::move(inst);
  return id;
}

uint32_t QKMM_mallocDLL(uint32_t instance, uint32_t size) {
  return With(instance, 0u, [&](State&, Instance& inst) -> uint32_t {
    if (size == 0 || AllocationFailures().Next()) return 0;
    BlockBytes bytes = NewBlockBytes(size);
    if (bytes == nullptr) return 0;
    uint32_t handle = inst.next_handle++;
    // After handle 4294967295 the counter wraps to 0, which callers read as failure, so 0 is
    // skipped.
    if (inst.next_handle == 0) inst.next_handle = 1;
    Block& b = inst.blocks[handle];
    b.bytes = std::move(bytes);
    b.size = size;
    return handle;
  });
}

uint32_t QKMM_freeDLL(uint32_t instance, uint32_t handle) {
  return With(instance, 0u, [&](State& s, Instance& inst) -> uint32_t {
    Block* b = FindBlock(s, inst, handle, "free");
    if (b == nullptr) return 0;
    // After one malloc and one reference the count is 2: the first free leaves 1 and the block
    // stays, the second reaches 0 and removes it.
    if (--b->references <= 0) {
      inst.blocks.erase(handle);
      // Dropping the handle from both sets keeps a block freed under the lock from being reported
      // later as unflushed.
      inst.used_under_lock.erase(handle);
      inst.awaiting_flush.erase(handle);
    }
    return 1;
  });
}

uint32_t QKMM_memcpyDLL(uint32_t instance, uint32_t destination, uint32_t source, uint32_t size) {
  return With(instance, 0u, [&](State& s, Instance& inst) -> uint32_t {
    // Both lookups run before the test, so two bad handles record two faults; a size beyond either
    // block fails without a fault.
    Block* d = FindBlock(s, inst, destination, "memcpy");
    Block* b = FindBlock(s, inst, source, "memcpy");
    if (d == nullptr || b == nullptr || size > d->size || size > b->size) return 0;
    // memmove because both handles may name the same block.
    std::memmove(d->bytes.get(), b->bytes.get(), size);
    return 1;
  });
}

uint32_t QKMM_memcpy1DLL(uint32_t instance, uint32_t destination, const void* source,
                         uint32_t size) {
  return With(instance, 0u, [&](State& s, Instance& inst) -> uint32_t {
    Block* d = FindBlock(s, inst, destination, "memcpy1");
    if (d == nullptr || source == nullptr || size > d->size) return 0;
    std::memcpy(d->bytes.get(), source, size);
    return 1;
  });
}

uint32_t QKMM_memcpy2DLL(uint32_t instance, void* destination, uint32_t source, uint32_t size) {
  return With(instance, 0u, [&](State& s, Instance& inst) -> uint32_t {
    Block* b = FindBlock(s, inst, source, "memcpy2");
    if (b == nullptr || destination == nullptr || size > b->size) return 0;
    std::memcpy(destination, b->bytes.get(), size);
    return 1;
  });
}

uint32_t QKMM_memsetDLL(uint32_t instance, uint32_t handle, int value, uint32_t size) {
  return With(instance, 0u, [&](State& s, Instance& inst) -> uint32_t {
    Block* b = FindBlock(s, inst, handle, "memset");
    if (b == nullptr || size > b->size) return 0;
    std::memset(b->bytes.get(), value, size);
    return 1;
  });
}

uint32_t QKMM_ZeroMemoryDLL(uint32_t instance, uint32_t handle, uint32_t size) {
  return QKMM_memsetDLL(instance, handle, 0, size);
}

uint32_t QKMM_FlushMemoryDLL(uint32_t instance, uint32_t handle) {
  return With(instance, 0u, [&](State& s, Instance& inst) -> uint32_t {
    // Succeeds too for a block that is not waiting. A flush before the unlock has no lasting
    // effect, as used_under_lock keeps the handle and the unlock queues it.
    if (FindBlock(s, inst, handle, "flush") == nullptr) return 0;
    inst.awaiting_flush.erase(handle);
    return 1;
  });
}

uint32_t QKMM_FlushMemory1DLL(uint32_t instance) {
  return With(instance, 0u, [&](State&, Instance& inst) -> uint32_t {
    inst.awaiting_flush.clear();
    return 1;
  });
}

uint32_t QKMM_ReferenceMemDLL(uint32_t instance, uint32_t handle) {
  return With(instance, 0u, [&](State& s, Instance& inst) -> uint32_t {
    Block* b = FindBlock(s, inst, handle, "reference");
    if (b == nullptr) return 0;
    ++b->references;
    return 1;
  });
}

uint32_t QKMM_lockDLL(uint32_t instance) {
  return With(instance, 0u, [&](State& s, Instance& inst) -> uint32_t {
    if (inst.locked) {
      Fault(s, inst, &Faults::double_lock, "lock while locked");
      return 0;
    }
    // Reported once for the whole set, then cleared so the same blocks are not reported again at
    // the next lock. The request itself still goes on.
    if (!inst.awaiting_flush.empty()) {
      Fault(s, inst, &Faults::missing_flush,
            "lock with " + std::to_string(inst.awaiting_flush.size()) + " block(s) not flushed");
      inst.awaiting_flush.clear();
    }
    if (LockFailures().Next()) return 0;
    inst.locked = true;
    return 1;
  });
}

uint32_t QKMM_unlockDLL(uint32_t instance) {
  return With(instance, 0u, [&](State& s, Instance& inst) -> uint32_t {
    if (!inst.locked) {
      Fault(s, inst, &Faults::unlock_without_lock, "unlock without lock");
      return 0;
    }
    inst.locked = false;
    // Each block addressed in this session and not freed since now owes a flush.
    inst.awaiting_flush.insert(inst.used_under_lock.begin(), inst.used_under_lock.end());
    inst.used_under_lock.clear();
    return 1;
  });
}

void* QKMM_GetAddressDLL(uint32_t instance, uint32_t handle) {
  return With(instance, static_cast<void*>(nullptr), [&](State& s, Instance& inst) -> void* {
    if (!inst.locked) {
      Fault(s, inst, &Faults::address_without_lock,
            "address of " + std::to_string(handle) + " without lock");
      return nullptr;
    }
    Block* b = FindBlock(s, inst, handle, "address");
    if (b == nullptr) return nullptr;
    inst.used_under_lock.insert(handle);
    // The caller uses this pointer after the mutex is released; it holds until the block's last
    // reference is freed or the instance is destroyed.
    return b->bytes.get();
  });
}

uint32_t QKMM_IsMemoryDLL(uint32_t instance, uint32_t handle) {
  return With(instance, 0u, [&](State&, Instance& inst) -> uint32_t {
    // Looks in the map directly instead of through FindBlock, so asking about an unknown handle is
    // not a fault.
    return inst.blocks.count(handle) ? 1 : 0;
  });
}

uint32_t QKMM_IsHandleDLL(uint32_t instance, uint32_t handle) {
  return QKMM_IsMemoryDLL(instance, handle);
}

uint32_t QKMM_DestroyDLL(uint32_t instance) {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  Instance* inst = Find(s, instance);
  if (inst == nullptr) return 0;
  // At most one of these two checks can fire: locking leaves awaiting_flush empty, and only the
  // unlock fills it again. Both must precede the erase, which frees the instance and its blocks.
  if (inst->locked) Fault(s, *inst, &Faults::unlock_without_lock, "destroyed while locked");
  if (!inst->awaiting_flush.empty()) Fault(s, *inst, &Faults::missing_flush, "destroyed unflushed");
  s.instances.erase(instance);
  return 1;
}

Faults FaultsOf(uint32_t instance) {
  // An unknown or destroyed instance gives all zeros, the same as one without faults; TotalFaults
  // still counts what it recorded.
  return With(instance, Faults{}, [](State&, Instance& inst) { return inst.faults; });
}

std::vector<std::string> FaultLog(uint32_t instance) {
  return With(instance, std::vector<std::string>{},
              [](State&, Instance& inst) { return inst.log; });
}

int LiveBlocks(uint32_t instance) {
  return With(instance, 0, [](State&, Instance& inst) { return int(inst.blocks.size()); });
}

int References(uint32_t instance, uint32_t handle) {
  return With(instance, 0, [&](State&, Instance& inst) {
    auto it = inst.blocks.find(handle);
    return it == inst.blocks.end() ? 0 : it->second.references;
  });
}

bool IsLocked(uint32_t instance) {
  return With(instance, false, [](State&, Instance& inst) { return inst.locked; });
}

int TotalFaults() {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  return s.total_faults;
}

// The name string is made from the function's own identifier, so the two cannot drift apart.
#define LUMO_EXPORT(name) \
  { #name, reinterpret_cast < void*>(&name) }
static const BuiltinExport kExports[] = {
    LUMO_EXPORT(QKMM_CreateDLL),       LUMO_EXPORT(QKMM_mallocDLL),
    LUMO_EXPORT(QKMM_freeDLL),         LUMO_EXPORT(QKMM_memcpyDLL),
    LUMO_EXPORT(QKMM_memcpy1DLL),      LUMO_EXPORT(QKMM_memcpy2DLL),
    LUMO_EXPORT(QKMM_memsetDLL),       LUMO_EXPORT(QKMM_ZeroMemoryDLL),
    LUMO_EXPORT(QKMM_FlushMemoryDLL),  LUMO_EXPORT(QKMM_FlushMemory1DLL),
    LUMO_EXPORT(QKMM_ReferenceMemDLL), LUMO_EXPORT(QKMM_lockDLL),
    LUMO_EXPORT(QKMM_unlockDLL),       LUMO_EXPORT(QKMM_GetAddressDLL),
    LUMO_EXPORT(QKMM_IsMemoryDLL),     LUMO_EXPORT(QKMM_IsHandleDLL),
    LUMO_EXPORT(QKMM_DestroyDLL),
};
#undef LUMO_EXPORT

const BuiltinComponent kComponent = {"qkmemdll.dll", kExports, std::size(kExports)};

}  // namespace lumo::qkmem
