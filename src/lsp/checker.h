// Checks documents on a thread of its own, so the server keeps reading messages and answering
// requests while a large document translates. Each document has one pending slot: a newer text
// replaces a waiting one, so edits that arrive faster than checks coalesce and only the latest is
// checked. A result made stale by a later text or a close is not published. No check starts while
// the server reads a large message (likely a newer text): it would be stale before it ended, and
// the newer text would wait for it.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/framing.h"

namespace orv::lsp {

class Checker {
 public:
  // Builds the publishDiagnostics message for a document version; runs on the checker thread.
  using Render =
      std::function<std::string(const std::string& uri, int64_t version, std::string_view text,
                                const std::vector<Diagnostic>& diagnostics)>;

  Checker(MessageWriter& writer, Render render);
  ~Checker();
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  void check(const std::string& uri, int64_t version, std::shared_ptr<const std::string> text,
             const CheckOptions& options);
  // Drops the document's pending text and any result still due, then sends `message` (the cleared
  // diagnostics), so no older result can follow it.
  void forget(const std::string& uri, std::string_view message);
  // While held, no check starts; the texts wait in their slots.
  void hold(bool held);
  // Joins the thread after the check in progress, if any.
  void stop();

 private:
  static void* start(void* self);
  void run();

  struct Pending {
    int64_t version = 0;
    std::shared_ptr<const std::string> text;
    CheckOptions options;
    uint64_t generation = 0;
  };

  MessageWriter& writer_;
  Render render_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, Pending> pending_;
  std::deque<std::string> order_;            // documents with a pending text, oldest first
  std::map<std::string, uint64_t> current_;  // the generation of each document's latest text
  uint64_t nextGeneration_ = 1;
  bool stopping_ = false;
  bool held_ = false;
  pthread_t thread_{};
  bool running_ = false;
};

}  // namespace orv::lsp
