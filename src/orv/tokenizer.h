// The lexer: comment removal and the tokenizer, which writes the CODE and TOKENS listings.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "orv/output.h"
#include "orv/pagesAhead.h"
#include "orv/workerThread.h"

namespace orv {

// A token is its text and nothing else; the text lives in the TokenList it came from.
struct Token {
  std::string_view token;
};

// The token list, stored compactly: every token's text followed by a line feed in one buffer (which
// is exactly the body of the TOKENS listing), plus where each text starts. Nothing is allocated per
// token. Start offsets take 4 bytes each while the text stays below 4 GiB, 8 bytes beyond that.
//
// A list can be read while the tokenizer is still filling it on another thread: tokens are
// published in batches, and the buffers never move once the first batch is out. A reader asks for
// a token with waitForTokens(); size() and listing() are for a list that is complete.
class TokenList {
 public:
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Token operator[](size_t i) const {
    size_t begin = wide_ ? wide_[i] : narrow_[i];
    size_t end = wide_ ? wide_[i + 1] : narrow_[i + 1];
    return Token{std::string_view(text_.get() + begin, end - begin - 1)};
  }
  // Every token's text, each followed by one line feed, in list order.
  std::string_view listing() const { return std::string_view(text_.get(), textSize_); }

  // How many tokens may be read: more than `known`, waiting for the tokenizer while it is still
  // at work, or every token once the list is complete (then possibly `known` itself).
  size_t waitForTokens(size_t known) const;
  // While the tokenizer fills the list, brings in the pages that it writes next, so that it stops
  // less for fresh ones; returns once the list is complete. For a thread of its own.
  void keepPagesAhead() const;
  // Has keepPagesAhead() also bring in the pages of a reader's output buffer, in step with the
  // listing: a translation writes about as much as it reads, and runs behind the tokenizer. The
  // buffer must stay allocated while the list is being filled.
  void keepPagesAheadToo(char* buffer, size_t capacity) const {
    readerCapacity_.store(capacity, std::memory_order_relaxed);
    readerBuffer_.store(buffer, std::memory_order_release);
  }
  // About how long the listing will be, for sizing what is built from it; known once the first
  // token is published.
  size_t expectedListingSize() const { return expectedListing_; }

  // Building, for the tokenizer and for tests.
  TokenList();
  explicit TokenList(std::initializer_list<std::string_view> texts);
  void append(std::string_view text);

  // Moves are for complete lists only; a list is never copied.
  TokenList(const TokenList&) = delete;
  TokenList& operator=(const TokenList&) = delete;
  TokenList(TokenList&& other) noexcept;
  TokenList& operator=(TokenList&& other) noexcept;
  ~TokenList() = default;

 private:
  friend void tokenizeInto(std::string_view code, Output& output, TokenList& list,
                           size_t windowBytes);
  friend class TokenizerThread;
  // Room for `textBytes` bytes of text and `tokens` tokens, keeping what is there. The buffers are
  // left uninitialised: room reserved for the worst case costs no memory until it is written.
  void reserve(size_t textBytes, size_t tokens);
  size_t startAt(size_t i) const { return wide_ ? wide_[i] : narrow_[i]; }

  std::unique_ptr<char[]> text_;
  size_t textSize_ = 0;
  size_t textCapacity_ = 0;
  // starts[i] is where token i begins; one entry past the last. Exactly one of the two is in use.
  std::unique_ptr<uint32_t[]> narrow_;
  std::unique_ptr<uint64_t[]> wide_;
  size_t count_ = 0;
  size_t startsCapacity_ = 0;  // entries, the one past the last included
  size_t expectedListing_ = 0;
  // Tokens published, shifted left by one, with the low bit set once the list is complete. A
  // reader that acquires it may read those tokens; a list built in one thread is always complete.
  std::atomic<uint64_t> published_{1};
  // Bringing in the pages that the tokenizer writes next: by keepPagesAhead() on a thread of its
  // own, or else by the one thread that waits for tokens.
  bool bringInPagesAhead(size_t published) const;
  std::atomic<bool> pagerRunning_{false};
  mutable PagesAhead textAhead_;
  mutable PagesAhead startsAhead_;
  mutable PagesAhead readerAhead_;
  mutable std::atomic<char*> readerBuffer_{nullptr};
  mutable std::atomic<size_t> readerCapacity_{0};
};

inline constexpr std::string_view delimiter = "=;{}()<>!,:&|$";
inline constexpr std::array<std::string_view, 13> keywords = {
    "var",  "if",    "while", "switch",  "for",    "each", "func",
    "true", "false", "case",  "default", "return", "sqf"};
inline constexpr std::string_view whitespace = " \n\t";

constexpr bool byteArrayContains(std::string_view haystack, char needle) {
  for (char c : haystack) {
    if (c == needle) return true;
  }
  return false;
}

constexpr bool stringArrayContains(std::span<const std::string_view> haystack,
                                   std::string_view needle) {
  for (std::string_view candidate : haystack) {
    if (candidate == needle) return true;
  }
  return false;
}

// Comment removal. Positions are indexes into `code`.
char nextChar(std::string_view code, size_t i);
size_t skipSingleLineComment(std::string_view code, size_t i);
size_t skipMultiLineComment(std::string_view code, size_t i);
std::string removeComments(std::string_view code);

// Removes comments, writes the CODE listing, splits the comment-free text into tokens, writes the
// TOKENS listing and returns the tokens. Never fails, except when `output` cannot be written.
TokenList Tokenize(std::string_view code, Output& output);
// The same, making and scanning the comment-free text `windowBytes` at a time instead of the usual
// piece size; the result is the same for any size. For tests.
TokenList Tokenize(std::string_view code, Output& output, size_t windowBytes);
// Tokenize on a thread of its own, into `list`, a fresh list that the caller may translate while it
// fills: tokens are published in batches as they come, and the list is marked complete at the end,
// also when writing fails. For a short source, or when no thread can be had, the tokenizer runs in
// the constructor instead.
class TokenizerThread {
 public:
  TokenizerThread(std::string_view code, Output& output, TokenList& list);
  // Waits for the tokenizer to end, and raises what Tokenize would have raised.
  void finish();

 private:
  std::packaged_task<void()> task_;
  std::future<void> result_;
  WorkerThread thread_;
  WorkerThread pager_;  // keepPagesAhead(), when there are processors to spare
};

}  // namespace orv
