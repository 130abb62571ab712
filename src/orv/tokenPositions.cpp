#include "orv/tokenPositions.h"

#include <algorithm>
#include <array>

#include "orv/tokenizer.h"

namespace orv {

namespace {

// The tokenizer's own tables; only the rules below are written out again.
constexpr std::string_view kDelimiters = delimiter;
constexpr std::string_view kWhitespace = whitespace;
constexpr const auto& kKeywords = keywords;
constexpr size_t kLongestKeyword =
    std::max_element(kKeywords.begin(), kKeywords.end(),
                     [](std::string_view a, std::string_view b) { return a.size() < b.size(); })
        ->size();
// Without texts, the pending text keeps only this many bytes: enough to tell a keyword.
constexpr size_t kKeptBytes = kLongestKeyword + 1;

// Membership of every byte value in `characters`, so that each test is one look-up.
constexpr std::array<bool, 256> tableOf(std::string_view characters) {
  std::array<bool, 256> table{};
  for (char c : characters) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kIsDelimiter = tableOf(kDelimiters);
constexpr std::array<bool, 256> kIsWhitespace = tableOf(kWhitespace);

bool isDelimiter(unsigned char c) {
  return kIsDelimiter[c];
}
bool isWhitespace(unsigned char c) {
  return kIsWhitespace[c];
}

// The tokenizer's rules, one character of the comment-free text at a time, with the source offset
// of every character kept beside the pending text.
class PositionScanner {
 public:
  PositionScanner(bool withTexts, const PositionVisitor& visit)
      : withTexts_(withTexts), visit_(visit) {}

  // Takes character `c`, found at `offset` in the source. False once the visitor wants no more.
  bool feed(unsigned char c, size_t offset) {
    if (c == '\\' && !mask_) {
      append(c, offset);
      mask_ = true;
      return true;
    }
    if (c == '"' && !mask_) {
      append(c, offset);
      isstring_ = !isstring_;
      if (isstring_) quote_ = offset;
      return true;
    }
    mask_ = false;
    if (isstring_) {
      append(c, offset);
      return true;
    }
    if (isDelimiter(c)) {
      if (pendingLength_ > 0 && !emitPending()) return false;
      append(c, offset);
      return emitPending();
    }
    if (pendingIsKeyword()) {
      if (!emitPending()) return false;
      // The character after a keyword, unless it is whitespace, starts the next pending text.
      if (!isWhitespace(c)) append(c, offset);
      return true;
    }
    if (!isWhitespace(c)) append(c, offset);
    return true;
  }

  // What is left once the text has run out (or, with `complete` false, where the scan stopped).
  void finish(ScanEnd& end, bool complete) const {
    end.complete = complete;
    end.tokenCount = count_;
    end.lastTokenEnd = lastTokenEnd_;
    if (!complete || pendingLength_ == 0) return;
    end.droppedText = pendingFirst_;
    end.droppedCaret = pendingCaret_;
    if (isstring_) end.unclosedString = quote_;
  }

 private:
  // Appends `c` converted: a byte of value v is the code point v, written in UTF-8.
  void append(unsigned char c, size_t offset) {
    if (pendingLength_ == 0) {
      pendingFirst_ = offset;
      pendingCaret_ = kNoOffset;
    }
    pendingLast_ = offset;
    if (pendingCaret_ == kNoOffset && c != '\r') pendingCaret_ = offset;
    char converted[2];
    size_t size = 1;
    if (c < 0x80) {
      converted[0] = static_cast<char>(c);
    } else {
      converted[0] = static_cast<char>(c < 0xC0 ? 0xC2 : 0xC3);
      converted[1] = static_cast<char>(c < 0xC0 ? c : c - 0x40);
      size = 2;
    }
    for (size_t k = 0; k < size; ++k) {
      if (withTexts_ || pending_.size() < kKeptBytes) pending_.push_back(converted[k]);
    }
    pendingLength_ += size;
  }

  // Whether the whole pending text spells a keyword, the case of A to Z ignored.
  bool pendingIsKeyword() const {
    if (pendingLength_ > kLongestKeyword) return false;
    char lowered[kLongestKeyword];
    for (size_t i = 0; i < pendingLength_; ++i) {
      char ch = pending_[i];
      lowered[i] = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    std::string_view word(lowered, pendingLength_);
    return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
  }

  bool emitPending() {
    PositionedToken token;
    token.index = count_++;
    token.first = pendingFirst_;
    token.caret = pendingCaret_ == kNoOffset ? pendingFirst_ : pendingCaret_;
    token.last = pendingLast_;
    token.text = pending_;
    lastTokenEnd_ = pendingLast_ + 1;
    bool goOn = visit_(token);
    pending_.clear();
    pendingLength_ = 0;
    return goOn;
  }

  bool withTexts_;
  const PositionVisitor& visit_;
  std::string pending_;       // the pending text, or its first bytes without texts
  size_t pendingLength_ = 0;  // its full length in converted bytes
  size_t pendingFirst_ = 0;
  size_t pendingLast_ = 0;
  size_t pendingCaret_ = kNoOffset;  // its first character that is not a carriage return
  bool mask_ = false;
  bool isstring_ = false;
  size_t quote_ = 0;  // where the string literal under way opened
  size_t count_ = 0;
  size_t lastTokenEnd_ = 0;
};

}  // namespace

ScanEnd scanTokenPositions(std::string_view source, bool withTexts, const PositionVisitor& visit) {
  ScanEnd end;
  PositionScanner scanner(withTexts, visit);
  // Comment removal, replayed: every character it would keep goes to the tokenizer rules with its
  // own offset, so offsets need no mapping back afterwards.
  size_t i = 0;
  while (i < source.size()) {
    char c = source[i];
    char following = i + 1 < source.size() ? source[i + 1] : '\0';
    if (c == '/' && following == '/') {
      // A line comment runs up to and including its line feed.
      end.sawComment = true;
      size_t lineFeed = source.find('\n', i + 2);
      i = lineFeed == source.npos ? source.size() : lineFeed + 1;
    } else if (c == '/' && following == '*') {
      // A block comment runs up to and including the first "*/" whose star is past the slash;
      // the opening star may serve as the closing one.
      end.sawComment = true;
      size_t close = source.find("*/", i + 1);
      if (close == source.npos) {
        end.unclosedComment = i;
        i = source.size();
      } else {
        i = close + 2;
      }
    } else {
      if (!scanner.feed(static_cast<unsigned char>(c), i)) {
        scanner.finish(end, false);
        return end;
      }
      ++i;
    }
  }
  scanner.finish(end, true);
  return end;
}

}  // namespace orv
