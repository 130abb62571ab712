#include "orv/warnings/tokenCarets.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "orv/lexicalRules.h"

namespace orv {

namespace {

// Token bytes that may be spelled otherwise in the source: bytes from 0x80 (converted), '/' (may
// open a comment), quote and backslash (strings, escapes), and '\r', which the caret skips. A text
// without them stands in the source byte for byte.
constexpr std::array<bool, 256> notAsIs() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c >= 0x80 || c == '/' || c == kQuote || c == kBackslash || c == '\r';
  }
  return table;
}
constexpr std::array<bool, 256> kNotAsIs = notAsIs();

// The bytes a source byte outside a string adds to the token text: 0 for whitespace, 2 for a byte
// from 0x80 (converted to UTF-8), else 1; kSpecial for '/', quote and backslash, which change how
// the bytes after them count.
constexpr uint8_t kSpecial = 3;
constexpr std::array<uint8_t, 256> weights(SqfMode mode) {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<unsigned char>(c);
    table[c] = c == '/' || c == kQuote || c == kBackslash ? kSpecial
               : isWhitespace(byte, mode)                 ? 0
               : c >= 0x80                                ? 2
                                                          : 1;
  }
  return table;
}
constexpr std::array<uint8_t, 256> kWeight = weights(SqfMode::Literal);
constexpr std::array<uint8_t, 256> kEngineWeight = weights(SqfMode::Engine);

// Follows the token texts through the source, keeping the lexer's quote state.
class Follower {
 public:
  Follower(std::string_view source, SqfMode mode) : source_(source), mode_(mode) {}

  // Matches token `text` at the next byte the lexer keeps and sets caret(); false on a mismatch.
  bool take(std::string_view text) {
    if (text.empty()) return false;
    bool blanks = isWhitespace(static_cast<unsigned char>(text[0]), mode_);
    // Skip to the token's first byte.
    bool skipped = false;
    for (;;) {
      if (!skipComment()) return false;
      if (blanks || !isBlank(static_cast<unsigned char>(source_[at_]))) break;
      skipped = true;
      ++at_;
    }
    // Whitespace outside a string only ends an escape.
    if (skipped) quotes_.take(' ');
    caret_ = at_;
    if (blanks) return isBlank(static_cast<unsigned char>(source_[at_])) && takeBlanks();
    const char* from = source_.data() + at_;
    size_t same = 0;
    if (text.size() <= source_.size() - at_) {
      while (same < text.size() && from[same] == text[same] &&
             !kNotAsIs[static_cast<unsigned char>(text[same])]) {
        ++same;
      }
    }
    if (same == text.size()) {
      at_ += text.size();
      quotes_.take(text.back());
      return true;
    }
    // Slow path, byte by byte: skip comments, drop whitespace outside strings, convert bytes from
    // 0x80.
    bool caretFound = false;
    size_t taken = 0;
    while (taken < text.size()) {
      if (!skipComment()) return false;
      auto c = static_cast<unsigned char>(source_[at_]);
      bool outside = quotes_.take(static_cast<char>(c)) == QuoteRole::Outside;
      if (!(outside && isWhitespace(c, mode_))) {
        char converted[kLongestUtf8];
        auto size = static_cast<size_t>(writeUtf8(c, converted) - converted);
        if (text.compare(taken, size, std::string_view(converted, size)) != 0) return false;
        taken += size;
        if (!caretFound && converted[0] != '\r') {
          caret_ = at_;
          caretFound = true;
        }
      }
      ++at_;
    }
    return true;
  }

  // Skips the source that makes `bytes` bytes of token text (as the lexer keeps and converts them),
  // from the next byte it keeps: tokens that need no caret, none of them whitespace that an sqf
  // block keeps. False when the source does not hold exactly that many.
  bool skipKept(size_t bytes) {
    const auto* text = reinterpret_cast<const unsigned char*>(source_.data());
    const size_t size = source_.size();
    const std::array<uint8_t, 256>& weights = mode_ == SqfMode::Engine ? kEngineWeight : kWeight;
    size_t at = at_;
    size_t kept = 0;
    bool protect = false;  // the previous byte is a backslash that escapes the next one
    while (kept < bytes) {
      if (at >= size) return false;
      uint8_t weight = weights[text[at]];
      if (weight < kSpecial) {
        kept += weight;
        ++at;
        protect = false;
        continue;
      }
      at_ = at;
      if (!skipComment()) return false;
      if (at_ != at) {
        at = at_;
        continue;
      }
      // A slash that opens no comment, or an escaped quote or backslash, is an ordinary byte; a
      // backslash escapes the next one.
      bool backslash = text[at] == kBackslash;
      if (text[at] == '/' || protect || backslash) {
        ++kept;
        ++at;
        protect = backslash && !protect;
        continue;
      }
      // A string: skip to its closing quote.
      ++kept;
      at_ = at + 1;
      for (bool inString = true; inString;) {
        if (!skipComment()) return false;
        auto c = static_cast<unsigned char>(text[at_]);
        kept += c >= 0x80 ? 2 : 1;
        ++at_;
        if (c == kQuote) {
          inString = false;
        } else if (c == kBackslash) {
          if (!skipComment()) return false;
          kept += static_cast<unsigned char>(text[at_]) >= 0x80 ? 2 : 1;
          ++at_;
        }
      }
      at = at_;
    }
    at_ = at;
    quotes_ = QuoteRule{};
    if (protect) quotes_.take(kBackslash);
    return kept == bytes;
  }

  size_t caret() const { return caret_; }

 private:
  bool isBlank(unsigned char c) { return !quotes_.inString() && isWhitespace(c, mode_); }

  // Skips any comments here; false at the end of the source.
  bool skipComment() {
    while (at_ < source_.size()) {
      if (source_[at_] != '/' || at_ + 1 == source_.size()) return true;
      if (source_[at_ + 1] == '/') {
        size_t lineFeed = source_.find('\n', at_ + 2);
        at_ = lineFeed == source_.npos ? source_.size() : lineFeed + 1;
      } else if (source_[at_ + 1] == '*') {
        size_t close = source_.find("*/", at_ + 1);
        at_ = close == source_.npos ? source_.size() : close + 2;
      } else {
        return true;
      }
    }
    return false;
  }

  // A whitespace run that an sqf block keeps as a token.
  bool takeBlanks() {
    while (skipComment() && isBlank(static_cast<unsigned char>(source_[at_]))) {
      quotes_.take(source_[at_]);
      ++at_;
    }
    return true;
  }

  std::string_view source_;
  SqfMode mode_;
  QuoteRule quotes_;
  size_t at_ = 0;
  size_t caret_ = 0;
};

// The first token in [from, to) that may start with whitespace, as the whitespace runs kept by an
// engine-mode sqf block do; `to` if none. In the token list's buffer such a token is a line feed
// followed by whitespace; a line feed inside a string looks the same, which costs only speed.
size_t firstBlankToken(const TokenList& tokens, size_t from, size_t to) {
  const char* begin = tokens[from].token.data();
  const char* end = tokens[to].token.data() - 1;  // the line feed before token `to`
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  if (blank(*begin)) return from;
  // Scan [begin, end) for a line feed followed by whitespace, 16 bytes at a time.
  const char* at = begin;
  const char* found = nullptr;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  for (; end - at >= 16 && found == nullptr; at += 16) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    __m128i blanks =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(after, space), _mm_cmpeq_epi8(after, tab)),
                     _mm_cmpeq_epi8(after, lineFeed));
    auto hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, lineFeed), blanks)));
    if (hits != 0) found = at + __builtin_ctz(hits);
  }
#endif
  for (; at < end && found == nullptr; ++at) {
    if (*at == '\n' && blank(at[1])) found = at;
  }
  if (found == nullptr) return to;
  // Binary search: the token that starts just after it, or the one that holds it.
  size_t low = from;
  size_t high = to;
  while (high - low > 1) {
    size_t middle = low + (high - low) / 2;
    if (tokens[middle].token.data() <= found + 1) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

// From this many tokens on, skip them by their total text length instead of one by one.
constexpr size_t kCountedFrom = 8;

}  // namespace

std::optional<std::vector<size_t>> findTokenCarets(std::string_view source, const TokenList& tokens,
                                                   SqfMode mode, std::span<const size_t> wanted) {
  std::vector<size_t> carets;
  carets.reserve(wanted.size());
  Follower follower(source, mode);
  size_t next = 0;  // tokens matched so far
  for (size_t index : wanted) {
    if (index >= tokens.size() || index + 1 < next) return std::nullopt;
    // Tokens before the wanted one need no caret, so they are skipped by length, up to the first
    // that may be whitespace kept by an sqf block, which the length skip cannot follow.
    while (next < index) {
      size_t blank = mode == SqfMode::Literal ? index : firstBlankToken(tokens, next, index);
      if (blank - next >= kCountedFrom) {
        auto bytes = static_cast<size_t>(tokens[blank].token.data() - tokens[next].token.data()) -
                     (blank - next);
        if (!follower.skipKept(bytes)) return std::nullopt;
        next = blank;
      }
      for (size_t upTo = std::min(index, blank + 1); next < upTo; ++next) {
        if (!follower.take(tokens[next].token)) return std::nullopt;
      }
    }
    for (; next <= index; ++next) {
      if (!follower.take(tokens[next].token)) return std::nullopt;
    }
    carets.push_back(follower.caret());
  }
  return carets;
}

}  // namespace orv
