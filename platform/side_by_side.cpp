/*
 * Starts helper threads for all shares but one, does that one on the calling thread, then joins
 * the helpers so none outlives the call.
 */
#include "platform/side_by_side.h"

#include <exception>
#include <thread>
#include <vector>

namespace lumo {

void RunParts(size_t parts, const std::function<void(size_t)>& part) {
  std::vector<std::thread> threads;
  for (size_t k = 1; k < parts; ++k) {
    try {
      threads.emplace_back(part, k);
    } catch (const std::exception&) {
      part(k);
    }
  }
  if (parts > 0) part(0);
  for (std::thread& t : threads) t.join();
}

void RunOnThreads(size_t threads, const std::function<void()>& work) {
  std::vector<std::thread> helpers;
  for (size_t k = 1; k < threads; ++k) {
    try {
      helpers.emplace_back(work);
    } catch (const std::exception&) {
      break;  // the threads there are take the rest
    }
  }
  // Runs even for threads == 0, whereas RunParts does nothing for 0 parts.
  work();
  for (std::thread& t : helpers) t.join();
}

}  // namespace lumo
