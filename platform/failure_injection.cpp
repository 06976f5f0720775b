/*
 * Hands out two shared objects for injecting allocation failures, each built on first use.
 */
#include "platform/failure_injection.h"

namespace lumo {

FailureSchedule& PlainAllocationFailures() {
  static FailureSchedule schedule;
  return schedule;
}

LibraryAllocations& PngLibraryAllocations() {
  static LibraryAllocations allocations;
  return allocations;
}

}  // namespace lumo
