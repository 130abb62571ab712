/*
 * Starts up to `count` workers on the same callable, stopping at the first failed start, then
 * blocks until those started have finished.
 */
#include "orv/threads/threadGroup.h"

#include <memory>
#include <vector>

#include "orv/threads/workerThread.h"

namespace orv {

void runOnThreads(size_t count, size_t stackSize, const std::function<void()>& work) {
  std::vector<std::unique_ptr<WorkerThread>> threads;
  for (size_t i = 0; i < count; ++i) {
    auto thread = std::make_unique<WorkerThread>();
    if (!thread->start(work, stackSize)) break;
    threads.push_back(std::move(thread));
  }
  // A `count` of 0 also lands here, so `work` runs at least once.
  if (threads.empty()) work();
  for (const std::unique_ptr<WorkerThread>& thread : threads) thread->join();
}

}  // namespace orv
