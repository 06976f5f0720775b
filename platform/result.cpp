/*
 * Turns failed allocations and failed system calls into Failure values whose messages callers can
 * pass on.
 */
#include "platform/result.h"

#include <cstring>

namespace lumo {

Failure OutOfMemory(const std::string& what, const std::string& where) {
  std::string message = "out of memory for " + what;
  if (!where.empty()) message = where + ": " + message;
  return Failure(std::move(message), StatusCode::kOutOfMemory);
}

Failure SystemFailure(int error, std::string what) {
  what += ": ";
  what += std::strerror(error);
  // With no code given this is kFailed, even when error is ENOMEM.
  return Failure(std::move(what));
}

}  // namespace lumo
