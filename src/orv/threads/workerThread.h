// A thread with a chosen stack size for one piece of work, started on another CPU, and the number
// of CPUs to run such threads on.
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
  // Runs `work` (which must not throw) on a new thread; false if none can be created. Once per
  // object. A `stackSize` of 0 means the default stack.
  bool start(std::function<void()> work, size_t stackSize = 0);
  // CPUs this process may run on (its affinity mask); at least 1.
  static int availableProcessors();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // Joins the thread.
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
