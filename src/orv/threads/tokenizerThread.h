// Tokenizing in parallel with translation: the tokenizer fills the token list on its own thread
// while the caller translates the tokens already published. Tokens are published in batches, a
// reader that catches up waits, and the new pages of the token list (and of the reader's output)
// are prefaulted ahead of their writers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <string_view>

#include "orv/base/output.h"
#include "orv/base/prefault.h"
#include "orv/scanner.h"
#include "orv/tokenList.h"
#include "orv/translateOptions.h"
#include "orv/threads/workerThread.h"

namespace orv {

// Tokenizes into a fresh `list` on its own thread while the caller translates it; the list is
// marked complete at the end, even if a write fails. A short source, or one for which no thread
// can be created, is tokenized in the constructor instead.
class TokenizerThread final : private TokenBatches, private TokenFeed {
 public:
  TokenizerThread(std::string_view code, Output& output, TokenList& list,
                  const TranslateOptions& options = {});
  // Joins the tokenizer and rethrows what Tokenize would have thrown.
  void finish();
  // Also prefaults `buffer`, the reader's `capacity`-byte output, in step with the listing: a
  // translation writes about as much as it reads. With `roomToGrow` (indenting will grow the text
  // in place by up to half), prefaults that much further. `buffer` must outlive finish().
  void keepPagesAheadToo(char* buffer, size_t capacity, bool roomToGrow = false);
  // For mapped code (SourceFile::mapped()): also release (MADV_DONTNEED) the code pages the
  // tokenizer has passed, so they stop counting towards memory use; a failure report faults them
  // back in from the file.
  void releaseCodeBehind();
  TokenizerThread(const TokenizerThread&) = delete;
  TokenizerThread& operator=(const TokenizerThread&) = delete;
  ~TokenizerThread();

 private:
  void tokensReady(size_t count, bool complete) override;
  size_t waitForTokens(size_t known) override;
  // Marks the list complete however tokenizing ends, so that no reader waits forever.
  void markComplete();
  // Prefaults the token list ahead of the tokenizer; returns whether there was work.
  bool bringInPagesAhead(size_t published);
  // Prefaults the reader's output, once `published` tokens are out; returns whether there was work.
  bool bringInReaderPagesAhead(size_t published);
  // The prefault thread's loop, until the list is complete: bringInPagesAhead(), and the reader's
  // pages unless they have their own thread.
  void keepPagesAhead();
  // The loop of the reader's prefault thread.
  void keepReaderPagesAhead();
  // Releases the code's pages well behind the tokenizer once `published` tokens are out, or all of
  // them for 0 (the list is complete); returns whether any were released.
  bool releaseCodeBehindTokenizer(size_t published);

  TokenList& list_;
  // The published token count shifted left by one; low bit set once the list is complete. A
  // reader that loads it with acquire may read that many tokens.
  std::atomic<uint64_t> published_{0};
  // Whether the tokenizer has its own thread. Only then may a reader wait or need waking: notify
  // takes a process-wide lock, which workers tokenizing many short sources would take for each.
  bool threaded_ = false;
  // Whether a thread of its own prefaults; otherwise the reader does while it waits.
  std::atomic<bool> pagerRunning_{false};
  // Whether the reader's output has its own prefault thread; set before either one starts.
  bool readerPagerRunning_ = false;
  PagesAhead textAhead_;
  PagesAhead startsAhead_;
  PagesAhead readerAhead_;
  std::string_view code_;
  std::atomic<bool> releaseCode_{false};
  size_t codeReleased_ = 0;  // bytes of code released from its start; prefault thread only
  std::atomic<char*> readerBuffer_{nullptr};
  std::atomic<size_t> readerCapacity_{0};
  std::atomic<bool> readerGrows_{false};
  std::packaged_task<void()> task_;
  std::future<void> result_;
  // Last, so that they are joined before the members they use are destroyed.
  WorkerThread thread_;
  WorkerThread pager_;
  WorkerThread readerPager_;
};

}  // namespace orv
