// A thread for one piece of work beside the calling thread, and how many processors there are to
// run such threads on.
#pragma once

#include <cstddef>
#include <functional>

#include <pthread.h>
#if defined(__linux__)
#include <sched.h>
#endif

namespace orv {

class WorkerThread {
 public:
  WorkerThread() = default;
  // Starts `work`, which must not throw, on a new thread; false when no thread can be had. Once
  // per object. A `stackSize` of 0 gives the thread the system's usual stack.
  bool start(std::function<void()> work, size_t stackSize = 0);
  // The processors this process may run on; at least 1.
  static int availableProcessors();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // Waits for the work to end.
  ~WorkerThread();
  void join();

 private:
  bool create(size_t stackSize, bool onAnotherProcessor);
  static void* run(void* self);

  std::function<void()> work_;
  pthread_t thread_{};
  bool joinable_ = false;
#if defined(__linux__)
  bool restoreAffinity_ = false;
  cpu_set_t allowed_{};
#endif
};

}  // namespace orv
