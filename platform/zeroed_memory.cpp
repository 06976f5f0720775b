/*
 * Hands out zero-filled blocks, mapping large ones directly and taking the rest from calloc. The
 * mapped length in the returned value tells FreeZeroed how to release the block, so it must come
 * back unchanged.
 */
#include "platform/zeroed_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace lumo {
namespace {
constexpr size_t kOwnPagesFrom = size_t(2) << 20;
}  // namespace

ZeroedBytes AllocateZeroed(size_t size) {
  if (size >= kOwnPagesFrom) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return {};
    (void)::madvise(p, size, MADV_HUGEPAGE);  // a hint; without it the block is as good
    return {static_cast<uint8_t*>(p), size};
  }
  return {static_cast<uint8_t*>(std::calloc(1, size)), 0};
}

void FreeZeroed(const ZeroedBytes& block) {
  if (block.bytes == nullptr) return;
  if (block.mapped != 0)
    ::munmap(block.bytes, block.mapped);
  else
    std::free(block.bytes);
}

void PrefaultForWriting(void* bytes, size_t size) {
  if (bytes == nullptr || size == 0) return;
#ifdef MADV_POPULATE_WRITE
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  // madvise wants a page-aligned start: with 4096-byte pages, address 10000 rounds down to 8192
  // and the length grows by 1808.
  const uintptr_t start = uintptr_t(bytes) / page * page;
  (void)::madvise(reinterpret_cast<void*>(start), uintptr_t(bytes) + size - start,
                  MADV_POPULATE_WRITE);
#endif
}

}  // namespace lumo
