#include "platform/result.h"

#include <cstring>

namespace lumo {

Failure SystemFailure(int error, std::string what) {
  what += ": ";
  what += std::strerror(error);
  return Failure(std::move(what));
}

}  // namespace lumo
