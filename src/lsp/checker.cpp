/*
 * Checks documents one at a time on a separate thread and sends the rendered diagnostics through
 * the writer. Jobs wait in a queue by URI, where a newer check replaces the waiting one. Each
 * check also takes a generation number, so a result overtaken during translation is discarded. One
 * mutex guards this state and the sends made here.
 */
#include "lsp/checker.h"

#include <algorithm>

#include "lsp/log.h"
#include "orv/compile.h"

namespace orv::lsp {

Checker::Checker(MessageWriter& writer, Render render)
    : writer_(writer), render_(std::move(render)) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  // The translator recurses once per nested body, thousands deep for a deeply nested document.
  pthread_attr_setstacksize(&attributes, kTranslationStack);
  running_ = pthread_create(&thread_, &attributes, start, this) == 0;
  pthread_attr_destroy(&attributes);
  if (!running_) logLine("cannot start the checking thread; no diagnostics will be published");
}

Checker::~Checker() {
  stop();
}

void* Checker::start(void* self) {
  static_cast<Checker*>(self)->run();
  return nullptr;
}

void Checker::check(const std::string& uri, int64_t version,
                    std::shared_ptr<const std::string> text, const CheckOptions& options) {
  std::lock_guard lock(mutex_);
  uint64_t generation = nextGeneration_++;
  current_[uri] = generation;
  auto [slot, added] = pending_.try_emplace(uri);
  slot->second = Pending{version, std::move(text), options, generation};
  // A replaced job keeps its turn, so order_ holds a URI once.
  if (added) order_.push_back(uri);
  wake_.notify_one();
}

void Checker::forget(const std::string& uri, std::string_view message) {
  std::lock_guard lock(mutex_);
  // With its generation gone, a translation still running for this URI sends nothing after
  // `message`.
  current_.erase(uri);
  if (pending_.erase(uri) > 0) order_.erase(std::find(order_.begin(), order_.end(), uri));
  writer_.send(message);
}

void Checker::hold(bool held) {
  std::lock_guard lock(mutex_);
  held_ = held;
  if (!held) wake_.notify_one();
}

void Checker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  // The join waits out a translation in progress; jobs still queued are dropped.
  if (running_) {
    pthread_join(thread_, nullptr);
    running_ = false;
  }
}

void Checker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || (!order_.empty() && !held_); });
    if (stopping_) return;
    std::string uri = std::move(order_.front());
    order_.pop_front();
    Pending job = std::move(pending_.extract(uri).mapped());
    // Translating unlocked lets check() and forget() proceed meanwhile.
    lock.unlock();
    Translation result = translate(*job.text, job.options);
    std::string message = render_(uri, job.version, *job.text, result.diagnostics);
    recycleSqf(std::move(result.sqf));
    lock.lock();
    auto current = current_.find(uri);
    // If generation 5 was translating when check() stored 6, 5 is dropped and 6 is already queued.
    if (current != current_.end() && current->second == job.generation) writer_.send(message);
  }
}

}  // namespace orv::lsp
