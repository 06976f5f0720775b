#include "platform/failure_injection.h"

namespace lumo {

FailureSchedule& PlainAllocationFailures() {
  static FailureSchedule schedule;
  return schedule;
}

FailureSchedule& PngLibraryAllocationFailures() {
  static FailureSchedule schedule;
  return schedule;
}

}  // namespace lumo
