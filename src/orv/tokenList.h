// The token list: what the lexer makes and the translator reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace orv {

// A token is its text and nothing else; the text lives in the TokenList it came from.
struct Token {
  std::string_view token;
};

// How far a reader may read a list that another thread still fills.
class TokenFeed {
 public:
  // How many tokens may be read: more than `known`, waiting while the list is being filled, or
  // every token once it is complete (then possibly `known` itself).
  virtual size_t waitForTokens(size_t known) = 0;

 protected:
  ~TokenFeed() = default;
};

// The token list, stored compactly: every token's text followed by a line feed in one buffer (which
// is exactly the body of the TOKENS listing), plus where each text starts. Nothing is allocated per
// token. Start offsets take 4 bytes each while the text stays below 4 GiB, 8 bytes beyond that.
//
// A list that another thread fills is read through waitForTokens(), which says how many tokens
// are there; size() and listing() are for a list that is complete.
class TokenList {
 public:
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Token operator[](size_t i) const {
    size_t begin = startAt(i);
    return Token{std::string_view(text_.get() + begin, startAt(i + 1) - begin - 1)};
  }
  // Every token's text, each followed by one line feed, in list order.
  std::string_view listing() const { return std::string_view(text_.get(), textSize_); }
  // How many tokens may be read: more than `known` while another thread fills the list and has
  // come that far, else every token.
  size_t waitForTokens(size_t known) const { return feed_ ? feed_->waitForTokens(known) : count_; }
  // About how long the listing will be, for sizing what is built from it: as told by whoever
  // fills the list, and readable once its first token is.
  size_t expectedListingSize() const { return expectedListing_; }

  // Building, for the tokenizer and for tests.
  TokenList();
  explicit TokenList(std::initializer_list<std::string_view> texts);
  void append(std::string_view text);
  void expectListingSize(size_t bytes) { expectedListing_ = bytes; }
  // Empties the list but keeps its buffers, so that filling it again (a worker's next file) writes
  // pages that are already present instead of taking fresh ones; a cleared list counts as fresh.
  void clear();

  // Filling in place, for the scanner, which writes each token's text, its line feed and the start
  // of the next straight into the buffers: room for `textBytes` bytes of text and `tokens` tokens
  // in all, left uninitialised so that room reserved for the worst case costs no memory until it
  // is written. The buffers do not move until the next reserveRoom() or append().
  struct Room {
    char* text;
    uint32_t* narrowStarts;  // exactly one of the two is set; starts[0] is 0
    uint64_t* wideStarts;
  };
  Room reserveRoom(size_t textBytes, size_t tokens);
  // The scanner has written `count` tokens, `textSize` bytes of text with their line feeds.
  void setFilled(size_t count, size_t textSize);

  // While another thread fills the list, readers ask `feed` how far they may read; nullptr once
  // the list is complete.
  void setFeed(TokenFeed* feed) { feed_ = feed; }
  TokenFeed* feed() const { return feed_; }

  // One buffer as reserved, and how far the first tokens fill it, for bringing in its pages ahead
  // of the writer.
  struct Extent {
    const void* buffer;
    size_t capacity;  // bytes
    size_t filled;    // bytes
  };
  // The text and the starts, as far as the first `count` tokens fill them; for a count that may be
  // read.
  std::array<Extent, 2> extentsAt(size_t count) const;

  // Lists move, but are never copied.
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
  // starts[i] is where token i begins; one entry past the last. Exactly one of the two is in use.
  std::unique_ptr<uint32_t[]> narrow_;
  std::unique_ptr<uint64_t[]> wide_;
  size_t count_ = 0;
  size_t startsCapacity_ = 0;  // entries, the one past the last included
  size_t expectedListing_ = 0;
  TokenFeed* feed_ = nullptr;
};

}  // namespace orv
