#pragma once
// Zero-filled allocations for pictures. Page-sized pictures are tens of megabytes: they get pages
// of their own, asked to be huge pages, so a fresh picture costs a few dozen page faults instead of
// thousands. Smaller ones come from the heap.

#include <cstddef>
#include <cstdint>

namespace lumo {

struct ZeroedBytes {
  uint8_t* bytes = nullptr;
  size_t mapped = 0;  // the length of a mapping of its own; 0 for the heap
};

ZeroedBytes AllocateZeroed(size_t size);
void FreeZeroed(const ZeroedBytes& block);

// Has the pages under [bytes, bytes + size) made writable now, without changing a byte, so a
// writer on another thread does not stop for their faults; a hint that may do nothing.
void PrefaultForWriting(void* bytes, size_t size);

}  // namespace lumo
