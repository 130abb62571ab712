// Several threads that run the same work side by side; the work shares itself out among them (for
// example each thread takes the next file until none is left).
#pragma once

#include <cstddef>
#include <functional>

namespace orv {

// Runs `work`, which must not throw, on `count` threads at once, each with a stack of `stackSize`
// bytes (0: the system's usual stack), and waits for them all. Fewer threads run when no more can
// be had; when not one can, the calling thread does the work.
void runOnThreads(size_t count, size_t stackSize, const std::function<void()>& work);

}  // namespace orv
