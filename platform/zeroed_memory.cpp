#include "platform/zeroed_memory.h"

#include <sys/mman.h>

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

}  // namespace lumo
