// The token list: what the lexer builds and the translator reads. One text buffer that is also the
// TOKENS listing, so that nothing is allocated or copied per token.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace orv {

// A token is just its text, which lives in its TokenList.
struct Token {
  std::string_view token;
};

// How far a reader may read a list that another thread is still filling.
class TokenFeed {
 public:
  // The number of readable tokens: more than `known`, blocking while the list fills, or every
  // token once it is complete (possibly `known` itself).
  virtual size_t waitForTokens(size_t known) = 0;

 protected:
  ~TokenFeed() = default;
};

// Each token's text plus a line feed in one buffer, and each text's start offset: 4 bytes while
// the text is under 4 GiB, 8 beyond.
//
// A list that another thread is filling is read through waitForTokens(); size() and listing() are
// for a complete list.
class TokenList {
 public:
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Token operator[](size_t i) const {
    size_t begin = startAt(i);
    return Token{std::string_view(text_.get() + begin, startAt(i + 1) - begin - 1)};
  }
  // Each text followed by a line feed: the body of the TOKENS listing.
  std::string_view listing() const { return std::string_view(text_.get(), textSize_); }
  // Readable tokens: more than `known` while another thread fills the list and has got that far;
  // otherwise all of them.
  size_t waitForTokens(size_t known) const { return feed_ ? feed_->waitForTokens(known) : count_; }
  // Estimated listing size, for sizing buffers built from it: set by the filler, readable once the
  // first token is.
  size_t expectedListingSize() const { return expectedListing_; }

  // Building, for the tokenizer and for tests.
  TokenList();
  explicit TokenList(std::initializer_list<std::string_view> texts);
  void append(std::string_view text);
  void expectListingSize(size_t bytes) { expectedListing_ = bytes; }
  // Empties the list but keeps its buffers, so that refilling it (a worker's next file) writes to
  // pages already faulted in; a cleared list counts as fresh.
  void clear();

  // In-place filling, for the scanner, which writes each token's text, line feed and the next
  // start straight into the buffers: room for `textBytes` bytes of text and `tokens` tokens, left
  // uninitialised so that a worst-case reservation costs no memory until written. The buffers do
  // not move until the next reserveRoom() or append().
  struct Room {
    char* text;
    uint32_t* narrowStarts;  // exactly one is set; starts[0] is 0
    uint64_t* wideStarts;
  };
  Room reserveRoom(size_t textBytes, size_t tokens);
  // The scanner has written `count` tokens: `textSize` bytes of text with line feeds.
  void setFilled(size_t count, size_t textSize);

  // While another thread fills the list, readers ask `feed` how far to read; nullptr once complete.
  void setFeed(TokenFeed* feed) { feed_ = feed; }
  TokenFeed* feed() const { return feed_; }

  // One buffer as reserved, and how much of it the first tokens fill, for prefaulting ahead of the
  // writer.
  struct Extent {
    const void* buffer;
    size_t capacity;  // bytes
    size_t filled;    // bytes
  };
  // The text and starts buffers as filled by the first `count` tokens; `count` must be readable.
  std::array<Extent, 2> extentsAt(size_t count) const;

  // Move-only.
  TokenList(const TokenList&) = delete;
  TokenList& operator=(const TokenList&) = delete;
  TokenList(TokenList&& other) noexcept;
  TokenList& operator=(TokenList&& other) noexcept;
  ~TokenList() = default;

 private:
  void reserve(size_t textBytes, size_t tokens);
  size_t startAt(size_t i) const { return wide_ ? wide_[i] : narrow_[i]; }

  std::unique_ptr<char[]> text_;
  size_t textSize_ = 0;
  size_t textCapacity_ = 0;
  // starts[i]: where token i begins, plus one entry past the last. Exactly one array is in use.
  std::unique_ptr<uint32_t[]> narrow_;
  std::unique_ptr<uint64_t[]> wide_;
  size_t count_ = 0;
  size_t startsCapacity_ = 0;  // entries, including the one past the last
  size_t expectedListing_ = 0;
  TokenFeed* feed_ = nullptr;
};

}  // namespace orv
