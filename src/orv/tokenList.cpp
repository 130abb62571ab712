/*
 * Stores token texts back to back, each closed by a line feed, with an array of start offsets that
 * holds one entry more than there are tokens. Tokens arrive one at a time through append(), or in
 * bulk: reserveRoom() hands out the raw buffers and setFilled() then records what was written.
 * Both ways grow the buffers through reserve(), which may move them and so invalidates earlier
 * pointers and views.
 */
#include "orv/tokenList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "orv/base/prefault.h"

namespace orv {

namespace {

constexpr size_t kNarrowLimit = std::numeric_limits<uint32_t>::max();

template <typename T>
void grow(std::unique_ptr<T[]>& buffer, size_t used, size_t capacity) {
  // new T[] of a trivial type leaves the memory uninitialised.
  std::unique_ptr<T[]> larger(new T[capacity]);
  preferLargePages(larger.get(), capacity * sizeof(T));
  if (used > 0) std::memcpy(larger.get(), buffer.get(), used * sizeof(T));
  buffer = std::move(larger);
}

}  // namespace

TokenList::TokenList() {
  reserve(0, 0);
}

TokenList::TokenList(std::initializer_list<std::string_view> texts) : TokenList() {
  for (std::string_view text : texts) append(text);
}

TokenList::TokenList(TokenList&& other) noexcept {
  *this = std::move(other);
}

TokenList& TokenList::operator=(TokenList&& other) noexcept {
  if (this == &other) return *this;
  text_ = std::move(other.text_);
  textSize_ = std::exchange(other.textSize_, 0);
  textCapacity_ = std::exchange(other.textCapacity_, 0);
  narrow_ = std::move(other.narrow_);
  wide_ = std::move(other.wide_);
  count_ = std::exchange(other.count_, 0);
  startsCapacity_ = std::exchange(other.startsCapacity_, 0);
  expectedListing_ = std::exchange(other.expectedListing_, 0);
  feed_ = std::exchange(other.feed_, nullptr);
  return *this;
}

// Allocates exactly what is asked and never shrinks; the doubling is left to append(). The width
// of the starts follows the requested capacity, not the text present, so a large reservation alone
// switches to wide.
void TokenList::reserve(size_t textBytes, size_t tokens) {
  if (textBytes > textCapacity_ || !text_) {
    grow(text_, textSize_, std::max<size_t>(textBytes, 1));
    textCapacity_ = std::max<size_t>(textBytes, 1);
  }
  size_t entries = tokens + 1;
  bool needWide = textBytes > kNarrowLimit;
  if (needWide && !wide_) {
    // Text past 4 GiB: switch to 8-byte starts for good.
    std::unique_ptr<uint64_t[]> wide(new uint64_t[std::max(entries, count_ + 1)]);
    // A moved-from list has neither array, so there is nothing to copy and the first start is set
    // by hand.
    for (size_t i = 0; i <= count_ && narrow_; ++i) wide[i] = narrow_[i];
    if (!narrow_) wide[0] = 0;
    wide_ = std::move(wide);
    narrow_.reset();
    startsCapacity_ = std::max(entries, count_ + 1);
  } else if (entries > startsCapacity_ || (!narrow_ && !wide_)) {
    if (wide_) {
      grow(wide_, count_ + 1, entries);
    } else {
      bool fresh = !narrow_;
      grow(narrow_, fresh ? 0 : count_ + 1, entries);
      if (fresh) narrow_[0] = 0;
    }
    startsCapacity_ = entries;
  }
}

void TokenList::append(std::string_view text) {
  size_t needed = textSize_ + text.size() + 1;
  // The new token needs its own start and the one past it. A new list has one entry: 0 + 2 > 1, so
  // reserve() gets 2 tokens and makes 3 entries.
  if (needed > textCapacity_ || count_ + 2 > startsCapacity_) {
    reserve(std::max(needed, textCapacity_ * 2), std::max(count_ + 1, startsCapacity_ * 2));
  }
  if (!text.empty()) std::memcpy(text_.get() + textSize_, text.data(), text.size());
  textSize_ += text.size();
  text_[textSize_++] = '\n';
  ++count_;
  if (wide_) {
    wide_[count_] = textSize_;
  } else {
    // The cast loses nothing, since narrow starts imply a text capacity within 32 bits.
    narrow_[count_] = static_cast<uint32_t>(textSize_);
  }
  expectedListing_ = textSize_;
}

void TokenList::clear() {
  count_ = 0;
  textSize_ = 0;
  expectedListing_ = 0;
  feed_ = nullptr;
  if (wide_) {
    wide_[0] = 0;
  } else if (narrow_) {
    narrow_[0] = 0;
  }
}

TokenList::Room TokenList::reserveRoom(size_t textBytes, size_t tokens) {
  reserve(textBytes, tokens);
  return Room{text_.get(), narrow_.get(), wide_.get()};
}

// Leaves the starts alone: the writer must have stored entries 1 to `count` already.
void TokenList::setFilled(size_t count, size_t textSize) {
  count_ = count;
  textSize_ = textSize;
}

// For tokens "a" and "bc" the starts are 0, 2, 5, so a count of 2 gives 5 text bytes and 12 bytes
// of narrow starts.
std::array<TokenList::Extent, 2> TokenList::extentsAt(size_t count) const {
  size_t width = wide_ ? sizeof(uint64_t) : sizeof(uint32_t);
  const void* starts = wide_ ? static_cast<const void*>(wide_.get()) : narrow_.get();
  return {Extent{text_.get(), textCapacity_, startAt(count)},
          Extent{starts, startsCapacity_ * width, (count + 1) * width}};
}

}  // namespace orv
