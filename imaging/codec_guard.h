#pragma once
// libjpeg and libpng report errors by a callback that must not return. Ours longjmp back here, so
// setjmp lives in this one small frame and the work it runs must keep only trivially destructible
// locals: every frame between the callback and this one is dropped without unwinding.

#include <csetjmp>

namespace lumo::codec {

// True when `work` ran to its end, false when an error callback jumped to `jump`.
template <class Work>
bool RunGuarded(std::jmp_buf& jump, const Work& work) {
  if (setjmp(jump) != 0) return false;
  work();
  return true;
}

}  // namespace lumo::codec
