#include "orv/positionScan.h"

#include "orv/lexicalRules.h"
#include "orv/sourceEncoding.h"

namespace orv {

namespace {

// Without texts, pending text keeps only this many bytes: enough to spot a keyword.
constexpr size_t kKeptBytes = kLongestKeyword + 1;

// The tokenizer's rules, one comment-free character at a time, with each character's source
// offset kept beside the pending text.
class PositionScanner {
 public:
  PositionScanner(std::string_view source, bool withTexts, const PositionVisitor& visit,
                  SqfMode mode)
      : withTexts_(withTexts), engine_(mode == SqfMode::Engine), visit_(visit), encoding_(source) {}

  // Takes `c` if it is inside a string, opens or closes one, or is escaped; false for a character
  // outside any string, which the caller handles.
  bool takeQuoted(unsigned char c, size_t offset) {
    switch (quotes_.take(static_cast<char>(c))) {
      case QuoteRole::Quote:
        if (quotes_.inString()) quote_ = offset;
        append(c, offset);
        return true;
      case QuoteRole::Backslash:
        // Engine mode, in a string outside an sqf block: written with the character it escapes.
        if (engine_ && quotes_.inString() && !blocks_.inBlock()) {
          escape_ = offset;
          return true;
        }
        append(c, offset);
        return true;
      case QuoteRole::InString:
        if (escape_ != kNoOffset) {
          // SQF's form: an escaped quote doubled, an escaped backslash alone.
          size_t backslash = escape_;
          escape_ = kNoOffset;
          if (c == kQuote) {
            append(kQuote, backslash);
          } else if (c != kBackslash) {
            append(kBackslash, backslash);
          }
        }
        append(c, offset);
        return true;
      case QuoteRole::Outside:
        break;
    }
    return false;
  }

  // Takes `c`, at `offset` in the source. False once the visitor wants no more.
  bool feed(unsigned char c, size_t offset) {
    if (engine_) return feedEngine(c, offset);
    if (takeQuoted(c, offset)) return true;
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

  // The same by engine mode's rules: a keyword ends only at a word boundary, CR is whitespace, and
  // inside an sqf block whitespace is kept as tokens of its own.
  bool feedEngine(unsigned char c, size_t offset) {
    // A pending keyword is outside any string and escapes nothing, so test it first: a quote or a
    // backslash after it ends it too.
    if (pendingLength_ > 0 && !pendingIsWhitespace_ && !continuesName(c) && pendingIsKeyword() &&
        !emitPending()) {
      return false;
    }
    bool blank = isWhitespace(c, SqfMode::Engine);
    // Likewise whitespace pending in a block.
    if (pendingIsWhitespace_ && !blank && !emitPending()) return false;
    if (takeQuoted(c, offset)) return true;
    if (isDelimiter(c)) {
      if (pendingLength_ > 0 && !emitPending()) return false;
      append(c, offset);
      return emitPending();
    }
    if (!blank) {
      append(c, offset);
    } else if (blocks_.inBlock()) {
      if (pendingLength_ > 0 && !pendingIsWhitespace_ && !emitPending()) return false;
      appendBlockWhitespace(c, offset);
    }
    return true;
  }

  // Whether the characters fed so far leave a string literal open.
  bool inString() const { return quotes_.inString(); }

  // The text has ended: in engine mode that ends a pending keyword too. False once the visitor
  // wants no more.
  bool endOfText() {
    if (engine_ && pendingLength_ > 0 && !pendingIsWhitespace_ && pendingIsKeyword()) {
      return emitPending();
    }
    return true;
  }

  // What is left at the end of the text (or, with `complete` false, where the scan stopped).
  void finish(ScanEnd& end, bool complete) const {
    end.complete = complete;
    end.tokenCount = count_;
    end.lastTokenEnd = lastTokenEnd_;
    // Whitespace pending in an unclosed sqf block is not dropped text.
    if (!complete || pendingLength_ == 0 || pendingIsWhitespace_) return;
    end.droppedText = pendingFirst_;
    end.droppedCaret = pendingCaret_;
    if (quotes_.inString()) end.unclosedString = quote_;
  }

 private:
  // Appends `c` converted: byte value v as code point v, in UTF-8; in engine mode a byte from 0x80
  // of a UTF-8 source as it is.
  void append(unsigned char c, size_t offset) {
    if (pendingLength_ == 0) {
      pendingFirst_ = offset;
      pendingCaret_ = kNoOffset;
    }
    pendingLast_ = offset;
    if (pendingCaret_ == kNoOffset && c != '\r') pendingCaret_ = offset;
    char converted[kLongestUtf8] = {static_cast<char>(c)};
    size_t size = 1;
    if (c >= 0x80 && !(engine_ && encoding_.utf8())) {
      size = static_cast<size_t>(writeUtf8(c, converted) - converted);
    }
    for (size_t k = 0; k < size; ++k) {
      if (withTexts_ || pending_.size() < kKeptBytes) pending_.push_back(converted[k]);
    }
    pendingLength_ += size;
  }

  // Whitespace kept in an sqf block, line ends written as line feeds: a CR, and an LF not after a
  // CR of the same run.
  void appendBlockWhitespace(unsigned char c, size_t offset) {
    bool afterCarriageReturn = pendingIsWhitespace_ && lastWasCarriageReturn_;
    pendingIsWhitespace_ = true;
    lastWasCarriageReturn_ = c == '\r';
    if (c == '\n' && afterCarriageReturn) {
      pendingLast_ = offset;
      return;
    }
    append(c == '\r' ? '\n' : c, offset);
  }

  // Whether the whole pending text spells a keyword; without texts, text short enough to be one is
  // kept whole.
  bool pendingIsKeyword() const { return pendingLength_ <= kLongestKeyword && isKeyword(pending_); }

  bool emitPending() {
    PositionedToken token;
    token.index = count_++;
    token.first = pendingFirst_;
    token.caret = pendingCaret_ == kNoOffset ? pendingFirst_ : pendingCaret_;
    token.last = pendingLast_;
    token.text = pending_;
    lastTokenEnd_ = pendingLast_ + 1;
    if (engine_) blocks_.take(pending_);
    bool goOn = visit_(token);
    pending_.clear();
    pendingLength_ = 0;
    pendingIsWhitespace_ = false;
    return goOn;
  }

  bool withTexts_;
  bool engine_;
  const PositionVisitor& visit_;
  std::string pending_;       // the pending text, or its first bytes without texts
  size_t pendingLength_ = 0;  // its full length in converted bytes
  size_t pendingFirst_ = 0;
  size_t pendingLast_ = 0;
  size_t pendingCaret_ = kNoOffset;     // its first character that is not a CR
  bool pendingIsWhitespace_ = false;    // engine mode: the pending text is sqf-block whitespace
  bool lastWasCarriageReturn_ = false;  // and its last character was a CR
  SqfBlockRule blocks_;
  QuoteRule quotes_;
  size_t quote_ = 0;           // where the current string literal opened
  size_t escape_ = kNoOffset;  // engine mode: a backslash in a string, waiting for what it escapes
  SourceEncoding encoding_;
  size_t count_ = 0;
  size_t lastTokenEnd_ = 0;
};

}  // namespace

ScanEnd scanTokenPositions(std::string_view source, bool withTexts, const PositionVisitor& visit,
                           SqfMode mode) {
  ScanEnd end;
  PositionScanner scanner(source, withTexts, visit, mode);
  // Each character comment removal keeps reaches the tokenizer rules with its own offset, so
  // offsets need no mapping back.
  // The scanner's own quote rule over those characters tells comment removal where strings are.
  bool engine = mode == SqfMode::Engine;
  CommentScan comments = forEachCommentFreeCharacter(
      source, textStart(source, mode), [&] { return engine && scanner.inString(); },
      [&](char c, size_t offset) { return scanner.feed(static_cast<unsigned char>(c), offset); },
      [](size_t, size_t) {});
  end.sawComment = comments.sawComment;
  end.unclosedComment = comments.unclosedComment;
  scanner.finish(end, comments.complete && scanner.endOfText());
  return end;
}

}  // namespace orv
