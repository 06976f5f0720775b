#pragma once
// Deterministic fault injection for tests: after `skip` successful requests, the next `count`
// requests fail. Used by the allocators and the memory manager's lock.

#include <atomic>

namespace lumo {

class FailureSchedule {
 public:
  void Set(int skip, int count) {
    skip_.store(skip);
    count_.store(count);
  }
  void Clear() { Set(0, 0); }
  // True when this request is to fail.
  bool Next() {
    if (count_.load(std::memory_order_relaxed) <= 0) return false;
    if (skip_.load() > 0) {
      skip_.fetch_sub(1);
      return false;
    }
    return count_.fetch_sub(1) > 0;
  }

 private:
  std::atomic<int> skip_{0};
  std::atomic<int> count_{0};
};

// Plain picture allocations (the page allocator stand-in).
FailureSchedule& PlainAllocationFailures();
// The allocations libpng makes for itself, through the allocator the PNG codec gives it: which
// fail, and how many blocks are held.
struct LibraryAllocations {
  FailureSchedule failures;
  std::atomic<int> live{0};
};
LibraryAllocations& PngLibraryAllocations();

}  // namespace lumo
