/*
 * A single worker runs queued work in order: post() and stop() change the queue and the flag under
 * the mutex, and run() sleeps on the condition variable until one of them gives it a reason to
 * wake.
 */
#include "lsp/requestThread.h"

#include <utility>

#include "lsp/log.h"
#include "orv/compile.h"

namespace orv::lsp {

RequestThread::RequestThread() {
  // The translator recurses once per nested body, thousands deep for a deeply nested document.
  running_ = thread_.start([this] { run(); }, kTranslationStack);
  if (!running_) logLine("cannot start the request thread; translations are made in turn");
}

RequestThread::~RequestThread() {
  stop();
}

void RequestThread::post(std::function<void()> work) {
  if (!running_) {
    work();
    return;
  }
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(work));
  wake_.notify_one();
}

void RequestThread::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  thread_.join();
  running_ = false;
}

void RequestThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    std::function<void()> work = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    // The mutex is free while the work runs, so post() can queue more and stop() can set its flag
    // during a long translation.
    work();
    lock.lock();
  }
}

}  // namespace orv::lsp
