// Requests whose answers take long to make (a whole translation), answered on a thread of their
// own in the order they came, so that the server goes on reading and answering the other messages
// meanwhile.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "orv/threads/workerThread.h"

namespace orv::lsp {

class RequestThread {
 public:
  RequestThread();
  ~RequestThread();
  RequestThread(const RequestThread&) = delete;
  RequestThread& operator=(const RequestThread&) = delete;

  // Runs `work` on the thread after the work posted before it; right here when there is no
  // thread.
  void post(std::function<void()> work);
  // Joins the thread after the work in progress, if any; the work still waiting is dropped.
  void stop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> waiting_;
  bool stopping_ = false;
  bool running_ = false;
  WorkerThread thread_;
};

}  // namespace orv::lsp
