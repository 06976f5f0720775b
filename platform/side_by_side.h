#pragma once
// Work spread over a few threads, the calling thread one of them. Where no more threads are to be
// had, the work is still done, on the threads there are; both return once all of it is done.

#include <cstddef>
#include <functional>

namespace lumo {

// part(k) for k = 0 .. parts - 1: part 0 on the calling thread, each other on a thread of its own,
// or on the calling thread when that thread cannot be had.
void RunParts(size_t parts, const std::function<void(size_t)>& part);

// `work` on `threads` threads at once, the calling thread one of them; work that takes its items
// from a shared counter is done by however many threads could be had.
void RunOnThreads(size_t threads, const std::function<void()>& work);

}  // namespace lumo
