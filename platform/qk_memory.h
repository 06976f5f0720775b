#pragma once
// Our memory manager component, bound as "QKMemDLL.dll". Blocks live in ordinary memory with
// reference counts behind 32-bit handles. Lock and unlock are checked: an address asked for
// without the lock, an unlock without a lock, a second lock, or a block used under a lock and not
// flushed afterwards is recorded as a fault that tests can read. It never writes a swap file.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/failure_injection.h"
#include "platform/library.h"

namespace lumo::qkmem {

uint32_t QKMM_CreateDLL(const char* swap_path);
uint32_t QKMM_mallocDLL(uint32_t instance, uint32_t size);
uint32_t QKMM_freeDLL(uint32_t instance, uint32_t handle);
uint32_t QKMM_memcpyDLL(uint32_t instance, uint32_t destination, uint32_t source, uint32_t size);
uint32_t QKMM_memcpy1DLL(uint32_t instance, uint32_t destination, const void* source,
                         uint32_t size);
uint32_t QKMM_memcpy2DLL(uint32_t instance, void* destination, uint32_t source, uint32_t size);
uint32_t QKMM_memsetDLL(uint32_t instance, uint32_t handle, int value, uint32_t size);
uint32_t QKMM_ZeroMemoryDLL(uint32_t instance, uint32_t handle, uint32_t size);
uint32_t QKMM_FlushMemoryDLL(uint32_t instance, uint32_t handle);
uint32_t QKMM_FlushMemory1DLL(uint32_t instance);
uint32_t QKMM_ReferenceMemDLL(uint32_t instance, uint32_t handle);
uint32_t QKMM_lockDLL(uint32_t instance);
uint32_t QKMM_unlockDLL(uint32_t instance);
void* QKMM_GetAddressDLL(uint32_t instance, uint32_t handle);
uint32_t QKMM_IsMemoryDLL(uint32_t instance, uint32_t handle);
uint32_t QKMM_IsHandleDLL(uint32_t instance, uint32_t handle);
uint32_t QKMM_DestroyDLL(uint32_t instance);

extern const BuiltinComponent kComponent;

// Diagnostics for tests.
struct Faults {
  int address_without_lock = 0;
  int unlock_without_lock = 0;
  int double_lock = 0;
  int unknown_handle = 0;
  int missing_flush = 0;
  int total() const {
    return address_without_lock + unlock_without_lock + double_lock + unknown_handle +
           missing_flush;
  }
};
Faults FaultsOf(uint32_t instance);
std::vector<std::string> FaultLog(uint32_t instance);
int LiveBlocks(uint32_t instance);
int References(uint32_t instance, uint32_t handle);
bool IsLocked(uint32_t instance);
// Faults of every instance ever created in this process, destroyed ones included.
int TotalFaults();

FailureSchedule& AllocationFailures();
FailureSchedule& LockFailures();

}  // namespace lumo::qkmem
