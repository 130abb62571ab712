// The same work on several threads in parallel; the work distributes itself (e.g. each thread
// takes the next file until none is left).
#pragma once

#include <cstddef>
#include <functional>

namespace orv {

// Runs `work` (which must not throw) on `count` threads with `stackSize`-byte stacks (0: the
// default) and joins them all. Uses fewer threads if no more can be created, and the calling
// thread if none can.
void runOnThreads(size_t count, size_t stackSize, const std::function<void()>& work);

}  // namespace orv
