#include "orv/tokenCarets.h"

#include <array>

#include "orv/lexicalRules.h"

namespace orv {

namespace {

// Bytes of token text that may stand for something else in the source: bytes from 0x80 (converted),
// those that may open a comment, a string or a protection, and a carriage return, which the caret
// passes over. A text without them is written in the source as it stands in the list.
constexpr std::array<bool, 256> notAsIs() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c >= 0x80 || c == '/' || c == kQuote || c == kBackslash || c == '\r';
  }
  return table;
}
constexpr std::array<bool, 256> kNotAsIs = notAsIs();

class Follower {
 public:
  Follower(std::string_view source, SqfMode mode) : source_(source), mode_(mode) {}

  // Goes over token `text`, which starts at the next character that the lexer keeps; false when
  // the source does not hold it. Sets caret().
  bool take(std::string_view text) {
    if (text.empty()) return false;
    bool blanks = isWhitespace(static_cast<unsigned char>(text[0]), mode_);
    // To the token's first character.
    bool skipped = false;
    for (;;) {
      if (!skipComment()) return false;
      if (blanks || !isBlank(static_cast<unsigned char>(source_[at_]))) break;
      skipped = true;
      ++at_;
    }
    // Blanks outside a string only end a protection.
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
    // Character by character: comments left out, blanks outside strings dropped, bytes from
    // 0x80 converted.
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

  size_t caret() const { return caret_; }

 private:
  bool isBlank(unsigned char c) { return !quotes_.inString() && isWhitespace(c, mode_); }

  // Past any comments at the current place; false when the source ends there.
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

  // A run of blanks that an sqf block keeps as a token, up to the next character that is none.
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

}  // namespace

std::optional<std::vector<size_t>> findTokenCarets(std::string_view source, const TokenList& tokens,
                                                   SqfMode mode, std::span<const size_t> wanted) {
  std::vector<size_t> carets;
  carets.reserve(wanted.size());
  Follower follower(source, mode);
  size_t next = 0;  // the tokens gone over
  for (size_t index : wanted) {
    if (index >= tokens.size() || index + 1 < next) return std::nullopt;
    for (; next <= index; ++next) {
      if (!follower.take(tokens[next].token)) return std::nullopt;
    }
    carets.push_back(follower.caret());
  }
  return carets;
}

}  // namespace orv
