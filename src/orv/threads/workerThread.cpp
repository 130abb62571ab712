#include "orv/threads/workerThread.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace orv {

bool WorkerThread::start(std::function<void()> work, size_t stackSize) {
  work_ = std::move(work);
  // Retry without the affinity, in case that is what failed.
  joinable_ = create(stackSize, true) || create(stackSize, false);
  return joinable_;
}

bool WorkerThread::create(size_t stackSize, bool onAnotherProcessor) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  if (stackSize != 0) pthread_attr_setstacksize(&attributes, stackSize);
#if defined(__linux__)
  restoreAffinity_ = false;
  if (onAnotherProcessor) {
    // A new thread starts on its creator's CPU, and the scheduler can take milliseconds to migrate
    // it to an idle one; until then the two time-share. Start it on another CPU; run() then
    // restores the full affinity mask.
    int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof allowed_, &allowed_) == 0 &&
        CPU_COUNT(&allowed_) > 1 && CPU_ISSET(here, &allowed_)) {
      cpu_set_t elsewhere = allowed_;
      CPU_CLR(here, &elsewhere);
      restoreAffinity_ =
          pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
    }
  }
#else
  (void)onAnotherProcessor;
#endif
  bool created = pthread_create(&thread_, &attributes, run, this) == 0;
  pthread_attr_destroy(&attributes);
  return created;
}

int WorkerThread::availableProcessors() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return CPU_COUNT(&allowed);
  }
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

WorkerThread::~WorkerThread() {
  join();
}

void WorkerThread::join() {
  if (joinable_) pthread_join(thread_, nullptr);
  joinable_ = false;
}

void* WorkerThread::run(void* self) {
  auto* thread = static_cast<WorkerThread*>(self);
#if defined(__linux__)
  if (thread->restoreAffinity_) sched_setaffinity(0, sizeof thread->allowed_, &thread->allowed_);
#endif
  thread->work_();
  return nullptr;
}

}  // namespace orv
