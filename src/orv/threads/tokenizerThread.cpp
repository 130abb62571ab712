#include "orv/threads/tokenizerThread.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "orv/tokenizer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orv {

namespace {

// Source size from which the tokenizer gets its own thread.
constexpr size_t kThreadFrom = 256 << 10;

// Source size from which a separate thread prefaults the token list.
constexpr size_t kPagerFrom = 4 << 20;

// Code pages are released this far behind the tokenizer, this much at a time.
constexpr size_t kReleaseMargin = 1 << 20;
constexpr size_t kReleaseStep = 4 << 20;
constexpr size_t kPage = 4096;

// Tells the CPU this thread is spinning, so that it yields to the sibling hyperthread.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Polls of the published count before a reader sleeps: a batch takes some tens of microseconds, so
// a reader close behind the tokenizer spins briefly rather than pay a sleep and wake-up per batch;
// one far ahead sleeps.
constexpr int kSpinsBeforeSleeping = 1 << 14;

}  // namespace

TokenizerThread::TokenizerThread(std::string_view code, Output& output, TokenList& list,
                                 const TranslateOptions& options)
    : list_(list),
      code_(code),
      task_([this, code, &output, options] {
        struct CompleteAtEnd {
          TokenizerThread& stage;
          ~CompleteAtEnd() { stage.markComplete(); }
        } complete{*this};
        tokenizeInto(code, output, list_, this, options);
      }),
      result_(task_.get_future()) {
  // Readers ask this stage how far they may read, and wait rather than see an empty list.
  list_.setFeed(this);
  // A short source is tokenized right here: the overlap would save less than a thread costs to
  // start. Likewise when no thread can be created. All tokens are then ready before translation.
  threaded_ = code.size() >= kThreadFrom;
  if (!threaded_ || !thread_.start([this] { task_(); })) {
    threaded_ = false;
    task_();
    return;
  }
  // One CPU tokenizes, one translates; a third, if any, prefaults. Worth it only for a long run,
  // since one more thread can delay the start of the other two.
  if (code.size() >= kPagerFrom && WorkerThread::availableProcessors() >= 3) {
    // One thread cannot prefault three buffers at the pace of both stages: with a fourth CPU, the
    // reader's output gets a thread of its own.
    if (WorkerThread::availableProcessors() >= 4) {
      readerPagerRunning_ = readerPager_.start([this] { keepReaderPagesAhead(); });
    }
    pagerRunning_.store(true, std::memory_order_relaxed);
    if (!pager_.start([this] { keepPagesAhead(); })) {
      pagerRunning_.store(false, std::memory_order_relaxed);
    }
  }
}

TokenizerThread::~TokenizerThread() {
  thread_.join();
  pager_.join();
  readerPager_.join();
  list_.setFeed(nullptr);
}

void TokenizerThread::finish() {
  thread_.join();
  pager_.join();
  readerPager_.join();
  result_.get();
}

void TokenizerThread::keepPagesAheadToo(char* buffer, size_t capacity, bool roomToGrow) {
  readerCapacity_.store(capacity, std::memory_order_relaxed);
  readerGrows_.store(roomToGrow, std::memory_order_relaxed);
  readerBuffer_.store(buffer, std::memory_order_release);
}

void TokenizerThread::releaseCodeBehind() {
  releaseCode_.store(true, std::memory_order_relaxed);
}

bool TokenizerThread::releaseCodeBehindTokenizer(size_t count) {
#if defined(__linux__)
  if (!releaseCode_.load(std::memory_order_relaxed)) return false;
  // The tokenizer has written `filled` bytes of token text; a token's text with its line feed is
  // seldom over twice its code, so half of that, less a margin, is behind it. Releasing too early
  // costs only a fault served from the file. A count of 0: release it all.
  size_t behind = code_.size();
  if (count > 0) {
    size_t filled = list_.extentsAt(count)[0].filled;
    behind = filled / 2 > kReleaseMargin ? filled / 2 - kReleaseMargin : 0;
  }
  behind = std::min(behind, code_.size()) & ~(kPage - 1);
  if (behind < codeReleased_ + (count > 0 ? kReleaseStep : 1)) return false;
  // The mapping is page-aligned; a failed madvise leaves the pages in place, which is harmless.
  char* from = const_cast<char*>(code_.data()) + codeReleased_;
  ::madvise(from, behind - codeReleased_, MADV_DONTNEED);
  codeReleased_ = behind;
  return true;
#else
  (void)count;
  return false;
#endif
}

void TokenizerThread::tokensReady(size_t count, bool complete) {
  published_.store(uint64_t{count} << 1 | uint64_t{complete}, std::memory_order_release);
  if (threaded_) published_.notify_all();
}

void TokenizerThread::markComplete() {
  published_.fetch_or(1, std::memory_order_release);
  if (threaded_) published_.notify_all();
}

size_t TokenizerThread::waitForTokens(size_t known) {
  int spins = 0;
  for (;;) {
    uint64_t state = published_.load(std::memory_order_acquire);
    auto count = static_cast<size_t>(state >> 1);
    if (count > known || (state & 1) != 0) return count;
    // The tokenizer is busy: unless a prefault thread does it, spend the wait prefaulting what
    // the tokenizer writes next.
    if (!pagerRunning_.load(std::memory_order_relaxed) && bringInPagesAhead(count)) continue;
    if (spins < kSpinsBeforeSleeping) {
      ++spins;
      spinPause();
    } else {
      published_.wait(state, std::memory_order_acquire);
    }
  }
}

bool TokenizerThread::bringInPagesAhead(size_t count) {
  // The tokenizer may reallocate the buffers until it publishes the first batch.
  if (count == 0) return false;
  auto [text, starts] = list_.extentsAt(count);
  bool worked = textAhead_.advance(text.buffer, text.capacity, text.filled);
  worked |= startsAhead_.advance(starts.buffer, starts.capacity, starts.filled);
  return worked;
}

bool TokenizerThread::bringInReaderPagesAhead(size_t count) {
  char* reader = readerBuffer_.load(std::memory_order_acquire);
  if (reader == nullptr || count == 0) return false;
  size_t capacity = readerCapacity_.load(std::memory_order_relaxed);
  size_t filled = list_.extentsAt(count)[0].filled;
  size_t room = readerGrows_.load(std::memory_order_relaxed) ? filled / 2 : 0;
  return readerAhead_.advance(reader, capacity, filled, room);
}

void TokenizerThread::keepReaderPagesAhead() {
  for (;;) {
    uint64_t state = published_.load(std::memory_order_acquire);
    if ((state & 1) != 0) return;
    if (!bringInReaderPagesAhead(static_cast<size_t>(state >> 1))) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
}

void TokenizerThread::keepPagesAhead() {
  for (;;) {
    uint64_t state = published_.load(std::memory_order_acquire);
    if ((state & 1) != 0) {
      // The tokenizer is done with the code: release the rest.
      releaseCodeBehindTokenizer(0);
      return;
    }
    auto count = static_cast<size_t>(state >> 1);
    bool worked = bringInPagesAhead(count);
    if (!readerPagerRunning_) worked |= bringInReaderPagesAhead(count);
    if (count > 0) worked |= releaseCodeBehindTokenizer(count);
    // Far enough ahead: poll again shortly rather than be woken per batch, which would cost the
    // tokenizer a system call each time.
    if (!worked) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
}

}  // namespace orv
