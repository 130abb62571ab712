#include "orv/tokenPositions.h"

#include "orv/lexicalRules.h"

namespace orv {

namespace {

// Without texts, the pending text keeps only this many bytes: enough to tell a keyword.
constexpr size_t kKeptBytes = kLongestKeyword + 1;

// The tokenizer's rules, one character of the comment-free text at a time, with the source offset
// of every character kept beside the pending text.
class PositionScanner {
 public:
  PositionScanner(bool withTexts, const PositionVisitor& visit)
      : withTexts_(withTexts), visit_(visit) {}

  // Takes character `c`, found at `offset` in the source. False once the visitor wants no more.
  bool feed(unsigned char c, size_t offset) {
    switch (quotes_.take(static_cast<char>(c))) {
      case QuoteRole::Quote:
        if (quotes_.inString()) quote_ = offset;
        append(c, offset);
        return true;
      case QuoteRole::Backslash:
      case QuoteRole::InString:
        append(c, offset);
        return true;
      case QuoteRole::Outside:
        break;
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
    if (quotes_.inString()) end.unclosedString = quote_;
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
    char converted[kLongestUtf8];
    auto size = static_cast<size_t>(writeUtf8(c, converted) - converted);
    for (size_t k = 0; k < size; ++k) {
      if (withTexts_ || pending_.size() < kKeptBytes) pending_.push_back(converted[k]);
    }
    pendingLength_ += size;
  }

  // Whether the whole pending text spells a keyword; without texts, a text short enough to be one
  // is kept whole.
  bool pendingIsKeyword() const { return pendingLength_ <= kLongestKeyword && isKeyword(pending_); }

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
  QuoteRule quotes_;
  size_t quote_ = 0;  // where the string literal under way opened
  size_t count_ = 0;
  size_t lastTokenEnd_ = 0;
};

}  // namespace

ScanEnd scanTokenPositions(std::string_view source, bool withTexts, const PositionVisitor& visit) {
  ScanEnd end;
  PositionScanner scanner(withTexts, visit);
  // Every character that comment removal keeps goes to the tokenizer rules with its own offset, so
  // offsets need no mapping back afterwards.
  CommentScan comments = forEachCommentFreeCharacter(source, [&](char c, size_t offset) {
    return scanner.feed(static_cast<unsigned char>(c), offset);
  });
  end.sawComment = comments.sawComment;
  end.unclosedComment = comments.unclosedComment;
  scanner.finish(end, comments.complete);
  return end;
}

}  // namespace orv
