// The overlapped stage: the tokenizer fills a token list on a thread of its own while the caller
// translates the tokens that are ready. Tokens reach the reader in batches; a reader that has
// caught up waits; and fresh pages of the token list (and of the reader's output text) are brought
// in ahead of their writers.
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

// Tokenize on a thread of its own, into `list`, a fresh list that the caller may translate while it
// fills: its tokens can be read as they come, and it is marked complete at the end, also when
// writing fails. For a short source, or when no thread can be had, the tokenizer runs in the
// constructor instead. The lexical rules are those of `options.mode`.
class TokenizerThread final : private TokenBatches, private TokenFeed {
 public:
  TokenizerThread(std::string_view code, Output& output, TokenList& list,
                  const TranslateOptions& options = {});
  // Waits for the tokenizer to end, and raises what Tokenize would have raised.
  void finish();
  // Has the thread that brings in the token list's fresh pages also bring in those of `buffer`, a
  // reader's output of `capacity` bytes, in step with the listing: a translation writes about as
  // much as it reads, and runs behind the tokenizer. With `roomToGrow`, the reader will grow its
  // text in place by as much as half again once it is written (indenting it), and the pages are
  // brought in that much further ahead. The buffer must stay allocated until finish().
  void keepPagesAheadToo(char* buffer, size_t capacity, bool roomToGrow = false);
  // Tells that the code is a mapped file (SourceFile::mapped()): the thread that brings in fresh
  // pages then also lets go of those of the code that the tokenizer has left behind, so that they
  // do not add to the memory the run takes. The file gives them again should a failure report
  // read them.
  void releaseCodeBehind();
  TokenizerThread(const TokenizerThread&) = delete;
  TokenizerThread& operator=(const TokenizerThread&) = delete;
  ~TokenizerThread();

 private:
  void tokensReady(size_t count, bool complete) override;
  size_t waitForTokens(size_t known) override;
  // Marks the list complete however tokenizing ends, so that a reader never waits for tokens that
  // will not come.
  void markComplete();
  // Brings in the pages that the tokenizer writes next; returns whether there was anything to do.
  bool bringInPagesAhead(size_t published);
  // Brings in the pages that the reader writes next, once `published` tokens are out; returns
  // whether there was anything to do.
  bool bringInReaderPagesAhead(size_t published);
  // The page thread's work: bringInPagesAhead(), and the reader's pages unless a thread of their
  // own brings them in, until the list is complete.
  void keepPagesAhead();
  // The work of the thread for the reader's pages.
  void keepReaderPagesAhead();
  // Lets go of the code's pages well behind the tokenizer, once `published` tokens are out, or of
  // all of them when it is 0 (the list is complete); returns whether there were any to.
  bool releaseCodeBehindTokenizer(size_t published);

  TokenList& list_;
  // Tokens published, shifted left by one, with the low bit set once the list is complete. A
  // reader that acquires it may read those tokens.
  std::atomic<uint64_t> published_{0};
  // Whether the tokenizer runs on a thread of its own. Only then may a reader wait for it, and
  // only then is there anyone to wake: a wake-up goes through a lock that the process shares, which
  // workers that each tokenize a short source in turn would otherwise take for every one.
  bool threaded_ = false;
  // Whether a thread of its own brings in fresh pages; else the reader does while it waits.
  std::atomic<bool> pagerRunning_{false};
  // Whether a thread of its own brings in the reader's pages; set before either page thread starts.
  bool readerPagerRunning_ = false;
  PagesAhead textAhead_;
  PagesAhead startsAhead_;
  PagesAhead readerAhead_;
  std::string_view code_;
  std::atomic<bool> releaseCode_{false};
  size_t codeReleased_ = 0;  // bytes from the start of the code let go of; the page thread's
  std::atomic<char*> readerBuffer_{nullptr};
  std::atomic<size_t> readerCapacity_{0};
  std::atomic<bool> readerGrows_{false};
  std::packaged_task<void()> task_;
  std::future<void> result_;
  // Last, so that they are joined before anything they use goes.
  WorkerThread thread_;
  WorkerThread pager_;
  WorkerThread readerPager_;
};

}  // namespace orv
