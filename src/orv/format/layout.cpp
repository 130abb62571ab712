#include "orv/format/layout.h"

#include <algorithm>

#include "orv/format/tokenSpelling.h"
#include "orv/lexicalRules.h"

namespace orv {

namespace {

// Bodies deeper than this are indented as this one: a hostile nesting thousands deep would
// otherwise take as many blanks a line.
constexpr size_t kDeepestIndent = 256;
constexpr size_t kIndentWidth = 4;

enum class Kind { Delimiter, Keyword, Name };
enum class Space { None, Blank, Line, Verbatim };

Kind kindOf(std::string_view text) {
  if (text.size() == 1 && isDelimiter(static_cast<unsigned char>(text[0]))) return Kind::Delimiter;
  return isKeyword(text) ? Kind::Keyword : Kind::Name;
}

// The delimiters that are operators of expressions, written with blanks around them.
bool isOperator(char c) {
  return c == '=' || c == '<' || c == '>' || c == '!' || c == '&' || c == '|';
}

// Two operator tokens that SQF reads as one operator, written together.
bool isCompound(char first, char second) {
  switch (first) {
    case '=':
    case '<':
    case '>':
      return second == '=' || (first == '>' && second == '>');
    case '!':
      return second == '=';
    case '&':
    case '|':
      return second == first;
    default:
      return false;
  }
}

// The whitespace that an sqf block keeps as tokens of its own.
bool isBlockWhitespace(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return byteArrayContains(" \t\n", c); });
}

// Line ends in source bytes [from, to): LF, CR LF and a lone CR each count once.
size_t lineEndsIn(std::string_view text, size_t from, size_t to) {
  size_t count = 0;
  for (size_t i = from; i < to; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
}

// The source's line end: that of the first line end the layout writes anew, between tokens, at
// the end of a line comment, around an sqf block's text. Those inside comments, strings and
// blocks stay as they are, so they must not decide: the choice is then the same for the
// formatted text.
std::string_view lineEndOf(const LayoutSource& source) {
  std::string_view text = source.text;
  size_t comment = 0;
  size_t count = source.tokens.size();
  // The first line end in [from, to), outside comments but for a line comment's own; empty for
  // none.
  auto firstIn = [&](size_t from, size_t to) -> std::string_view {
    for (size_t at = from; at < to; ++at) {
      while (comment < source.comments.size() && source.comments[comment].second <= at) ++comment;
      if (comment < source.comments.size() && source.comments[comment].first <= at) {
        auto [begin, end] = source.comments[comment];
        at = end - 1;
        if (text.substr(begin, 2) == "//" && text[at] == '\n') {
          return at > begin && text[at - 1] == '\r' ? "\r\n" : "\n";
        }
        continue;
      }
      if (text[at] == '\n') return at > from && text[at - 1] == '\r' ? "\r\n" : "\n";
    }
    return {};
  };
  SqfBlockRule blocks;
  for (size_t i = 0; i <= count; ++i) {
    std::string_view found =
        firstIn(i == 0 ? 0 : source.ends[i - 1], i == count ? text.size() : source.begins[i]);
    if (!found.empty()) return found;
    if (i == count) break;
    blocks.take(source.tokens[i].token);
    if (source.tokens[i].token != ":" || !blocks.inBlock()) continue;
    // A block: the whitespace before its first word and after its last is the layout's.
    size_t close = i + 1;
    while (close < count) {
      blocks.take(source.tokens[close].token);
      if (!blocks.inBlock()) break;
      ++close;
    }
    size_t first = i + 1;
    while (first < close && isBlockWhitespace(source.tokens[first].token)) ++first;
    size_t last = close;
    while (last > first && isBlockWhitespace(source.tokens[last - 1].token)) --last;
    for (size_t k = i; k < close; ++k) {
      bool inside = k >= first && k < last;
      if (k > i && !inside) found = firstIn(source.begins[k], source.ends[k]);
      if (found.empty() && (!inside || k + 1 == last)) {
        found = firstIn(source.ends[k], k + 1 < count ? source.begins[k + 1] : text.size());
      }
      if (!found.empty()) return found;
    }
    if (close >= count) break;
    i = close;
  }
  return "\n";
}

class Writer {
 public:
  Writer(const LayoutSource& source, bool withAnchors)
      : in_(source), text_(source.text), lineEnd_(lineEndOf(source)), anchors_(withAnchors) {}

  Layout run() {
    // About the source's size, and more where the layout adds indentation.
    layout_.text.reserve(text_.size() + text_.size() / 2 + 64);
    size_t count = in_.tokens.size();
    size_t limit = std::min(in_.failureToken, count);
    if (in_.failureToken != kNoFormatToken && limit == 0) {
      layout_.text = std::string(text_);
      layout_.whole = false;
      layout_.anchors = {{0, 0}, {text_.size(), text_.size()}};
      return std::move(layout_);
    }
    anchor(0);
    // A byte order mark is no token: engine mode skips it, literal mode reads it as the start of
    // the first word. Kept in front, it means the same to both.
    if (size_t mark = textStart(text_, SqfMode::Engine); mark > 0) {
      layout_.text.append(text_.substr(0, mark));
      start_ = mark;
      lastEnd_ = mark;
      anchor(mark);
    }
    SqfBlockRule blocks;
    size_t i = 0;
    for (; i < limit; ++i) {
      std::string_view text = token(i);
      bool start = token(i) != "}" && (i == 0 || lineStart_) &&
                   !(text == "else" && previous_ == "}") && !(text == ";" && previous_ == "}");
      Space want = Space::Blank;
      size_t level = statementLevel_ + 1;
      size_t commentLevel = level;
      if (text == "}") {
        want = Space::Line;
        level = frames_.empty() ? 0 : frames_.back().outer;
        commentLevel = frames_.empty() ? 0 : innerLevel();
      } else if (start) {
        want = Space::Line;
        inLabel_ =
            (text == "case" || text == "default") && !frames_.empty() && frames_.back().isSwitch;
        level = inLabel_ ? frames_.back().outer + 1 : innerLevel();
        commentLevel = level;
      } else if (i > 0) {
        want = between(text);
        if (text == "else") level = statementLevel_;
      }
      if (i > 0 && previousKind_ == Kind::Keyword && (text[0] == kQuote || text[0] == kBackslash)) {
        want = Space::Verbatim;
      }
      gapBefore(i, want, level, commentLevel, start);
      if (start || text == "}") {
        flushIndent();
        boundary_ = {i, layout_.text.size(), layout_.anchors.size()};
      }
      if (start) openStatement(i, level);
      writeToken(i);
      blocks.take(text);
      update(text, start);
      if (text == ":" && blocks.inBlock()) {
        size_t close = i + 1;
        for (; close < count; ++close) {
          blocks.take(token(close));
          if (!blocks.inBlock()) break;
        }
        if (close >= limit) break;
        writeBlock(i, close);
        i = close;
        previous_ = token(close);
        previousKind_ = Kind::Keyword;
        lineStart_ = true;
      }
    }
    if (in_.failureToken != kNoFormatToken) {
      if (i == limit && lineStart_) {
        // Every statement before the failure is whole: all of them are formatted.
        closeStatements(0, limit);
        keep(in_.ends[limit - 1]);
      } else {
        layout_.text.resize(boundary_.textSize);
        if (anchors_) layout_.anchors.resize(boundary_.anchors);
        closeStatements(0, boundary_.token);
        keep(in_.begins[boundary_.token]);
      }
    } else {
      closeStatements(0, count);
      ending(count);
    }
    keepMarkApart();
    return std::move(layout_);
  }

 private:
  struct Frame {
    bool isSwitch;
    size_t outer;  // the level of the line that opens it
  };
  struct Boundary {
    size_t token = 0;
    size_t textSize = 0;
    size_t anchors = 0;
  };

  std::string_view token(size_t i) const { return in_.tokens[i].token; }

  // Where a statement of the innermost body goes: a switch's statements under its labels.
  size_t innerLevel() const {
    if (frames_.empty()) return 0;
    return frames_.back().outer + (frames_.back().isSwitch ? 2 : 1);
  }

  // What goes between the previous token and `text` inside a statement.
  Space between(std::string_view text) const {
    Kind kind = kindOf(text);
    char p = previousKind_ == Kind::Delimiter && !previous_.empty() ? previous_[0] : '\0';
    char c = kind == Kind::Delimiter ? text[0] : '\0';
    if (previousKind_ != Kind::Delimiter && kind != Kind::Delimiter) return Space::Blank;
    if (c == ',' || c == ';' || c == ')' || c == ':') return Space::None;
    if (c == '{') return Space::Blank;
    if (p == '(' || p == '$') return Space::None;
    if (c == '(') return previousKind_ == Kind::Name || p == ')' ? Space::None : Space::Blank;
    if (isOperator(c)) {
      return isOperator(p) && !compounded_ && !(p == '!' && unary_) && isCompound(p, c)
                 ? Space::None
                 : Space::Blank;
    }
    if (isOperator(p) && unary_) return Space::None;
    return Space::Blank;
  }

  void update(std::string_view text, bool start) {
    Kind kind = kindOf(text);
    char p = previousKind_ == Kind::Delimiter && !previous_.empty() ? previous_[0] : '\0';
    char c = kind == Kind::Delimiter ? text[0] : '\0';
    bool operand =
        previousKind_ == Kind::Name || p == ')' || previous_ == "true" || previous_ == "false";
    bool compounded = !start && isOperator(p) && isOperator(c) && !compounded_ &&
                      !(p == '!' && unary_) && isCompound(p, c);
    unary_ = c == '!' && (start || !operand);
    compounded_ = compounded;
    previous_ = text;
    previousKind_ = kind;
    if (start) {
      head_ = text;
      parens_ = 0;
      forParts_ = text == "for" ? 3 : 0;
    }
    lineStart_ = false;
    if (c == '\0') return;
    if (inLabel_ && byteArrayContains(endsCaseLabel, c)) {
      inLabel_ = false;
      if (c == ':') {
        lineStart_ = true;
        return;
      }
    }
    switch (c) {
      case '(':
        ++parens_;
        break;
      case ')':
        if (parens_ > 0) --parens_;
        break;
      case ';':
        if (forParts_ > 0 && parens_ == 0) {
          --forParts_;
        } else {
          lineStart_ = true;
        }
        break;
      case '{':
        frames_.push_back({head_ == "switch", statementLevel_});
        lineStart_ = true;
        afterOpen_ = true;
        forParts_ = 0;
        break;
      case '}':
        if (!frames_.empty()) {
          closeStatements(frames_.size(), current_);
          statementLevel_ = frames_.back().outer;
          frames_.pop_back();
        }
        head_ = {};
        lineStart_ = true;
        break;
      default:
        break;
    }
  }

  // The statement records, for range formatting: one opens at each statement's first token, and
  // ends at the next statement of its depth or above, or at the brace that closes its body.
  void openStatement(size_t i, size_t level) {
    size_t depth = frames_.size();
    closeStatements(depth, i);
    statementLevel_ = level;
    size_t parent = open_.empty() ? kNoFormatToken : open_.back().first;
    layout_.statements.push_back({i, i + 1, parent});
    open_.push_back({layout_.statements.size() - 1, depth});
  }

  void closeStatements(size_t depth, size_t at) {
    while (!open_.empty() && open_.back().second >= depth) {
      layout_.statements[open_.back().first].last =
          std::max(at, layout_.statements[open_.back().first].first + 1);
      open_.pop_back();
    }
  }

  // Comments up to `to`, then what goes before the next token.
  // The comments up to `to` with nothing between them, for a gap without whitespace.
  void commentsAlone(size_t to) {
    for (; comment_ < in_.comments.size() && in_.comments[comment_].first < to; ++comment_) {
      auto [from, end] = in_.comments[comment_];
      std::string_view body = text_.substr(from, end - from);
      bool line = body.starts_with("//") && body.ends_with('\n');
      while (line && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
      put(body);
      if (line) put(lineEnd_);
    }
    lastEnd_ = to;
    lineComment_ = false;
  }

  // Whether the source holds whitespace outside comments in [from, to).
  bool blanksBetween(size_t from, size_t to) const {
    size_t comment = comment_;
    for (size_t at = from; at < to; ++at) {
      while (comment < in_.comments.size() && in_.comments[comment].second <= at) ++comment;
      if (comment < in_.comments.size() && in_.comments[comment].first <= at) {
        at = in_.comments[comment].second - 1;
        continue;
      }
      return true;
    }
    return false;
  }

  void gapBefore(size_t i, Space want, size_t level, size_t commentLevel, bool start) {
    size_t begin = in_.begins[i];
    if (want == Space::Verbatim) {
      // --literal ends a keyword before a quote or a backslash only at whitespace: where there
      // was some, the layout writes its own; where there was none, only the comments.
      if (blanksBetween(in_.ends[i - 1], begin)) {
        want = start ? Space::Line : Space::Blank;
      } else {
        commentsAlone(begin);
        return;
      }
    }
    comments(begin, commentLevel);
    if (lineComment_ && want != Space::Line) {
      want = Space::Line;
      level = statementLevel_ + 1;
    }
    if (want == Space::Line && ownLineComment_ && !lineComment_ &&
        lineEndsIn(text_, lastEnd_, begin) == 0) {
      want = Space::Blank;
    }
    space(want, level, begin, token(i) != "}");
  }

  void space(Space want, size_t level, size_t next, bool blankLine) {
    if (want == Space::Line) {
      newline(level, next, blankLine);
    } else if (want == Space::Blank && !atLineStart()) {
      put(" ");
    }
  }

  // Nothing written yet but the byte order mark, if any.
  bool atStart() const { return layout_.text.size() == start_; }
  bool atLineStart() const { return atStart() || indent_ != kNoFormatToken; }

  void newline(size_t level, size_t next, bool blankLine) {
    if (atStart() && indent_ == kNoFormatToken) {
      indent_ = 0;
      return;
    }
    if (indent_ == kNoFormatToken) {
      size_t breaks = lineEndsIn(text_, lastEnd_, next) + (lineComment_ ? 1 : 0);
      layout_.text.append(lineEnd_);
      if (blankLine && !afterOpen_ && breaks >= 2) layout_.text.append(lineEnd_);
    }
    indent_ = std::min(level, kDeepestIndent);
  }

  void flushIndent() {
    if (indent_ == kNoFormatToken) return;
    layout_.text.append(indent_ * kIndentWidth, ' ');
    indent_ = kNoFormatToken;
  }

  void put(std::string_view piece) {
    if (piece.empty()) return;
    flushIndent();
    layout_.text.append(piece);
  }

  void skipCommentsBefore(size_t offset) {
    while (comment_ < in_.comments.size() && in_.comments[comment_].first < offset) ++comment_;
  }

  void comments(size_t to, size_t level) {
    for (; comment_ < in_.comments.size() && in_.comments[comment_].first < to; ++comment_) {
      auto [begin, end] = in_.comments[comment_];
      if (begin < lastEnd_) continue;
      bool ownLine = atStart() || lineComment_ || lineEndsIn(text_, lastEnd_, begin) > 0;
      if (ownLine) {
        newline(level, begin, true);
      } else if (!atLineStart()) {
        put(" ");
      }
      std::string_view body = text_.substr(begin, end - begin);
      bool line = body.starts_with("//");
      if (line) {
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
      }
      put(body);
      lastEnd_ = end;
      lineComment_ = line;
      ownLineComment_ = ownLine;
      afterOpen_ = false;
    }
  }

  void anchor(size_t sourceOffset) {
    if (anchors_) layout_.anchors.push_back({sourceOffset, layout_.text.size()});
  }

  void writeToken(size_t i) {
    flushIndent();
    anchor(in_.begins[i]);
    appendSpelling(layout_.text, text_, in_.begins[i], in_.ends[i], token(i), in_.utf8);
    anchor(in_.ends[i]);
    skipCommentsBefore(in_.ends[i]);
    lastEnd_ = in_.ends[i];
    lineComment_ = false;
    ownLineComment_ = false;
    afterOpen_ = token(i) == "{";
    current_ = i;
  }

  // An sqf block from its ':' (`open`) to its closing `sqf`: the text between its first and last
  // word as it stands, since engine SQF keeps it; only the blanks around it are the layout's.
  void writeBlock(size_t open, size_t close) {
    size_t first = open + 1;
    while (first < close && isBlockWhitespace(token(first))) ++first;
    size_t last = close;
    while (last > first && isBlockWhitespace(token(last - 1))) --last;
    if (first < last) {
      size_t begin = in_.begins[first];
      size_t end = in_.ends[last - 1];
      bool lines = lineEndsIn(text_, in_.ends[open], begin) > 0;
      comments(begin, statementLevel_ + 1);
      space(lines || lineComment_ ? Space::Line : Space::Blank, statementLevel_ + 1, begin, false);
      flushIndent();
      anchor(begin);
      layout_.text.append(text_.substr(begin, end - begin));
      anchor(end);
      skipCommentsBefore(end);
      lastEnd_ = end;
      lineComment_ = false;
      ownLineComment_ = false;
      size_t closing = in_.begins[close];
      bool closeOnLine = lineEndsIn(text_, end, closing) > 0;
      comments(closing, statementLevel_ + 1);
      space(closeOnLine || lineComment_ ? Space::Line : Space::Blank, statementLevel_, closing,
            false);
    } else {
      comments(in_.begins[close], statementLevel_ + 1);
      space(lineComment_ ? Space::Line : Space::Blank, statementLevel_, in_.begins[close], false);
    }
    writeToken(close);
  }

  // After the last token: the comments, then the text the lexer dropped as it stands, or one line
  // end. A keyword that nothing but comments follows gets no line end: --literal drops a keyword
  // at the very end but not one that whitespace follows.
  void ending(size_t count) {
    size_t dropped = in_.droppedText;
    size_t tail = dropped != static_cast<size_t>(-1) ? dropped : text_.size();
    if (count > 0 && kindOf(token(count - 1)) == Kind::Keyword &&
        !blanksBetween(in_.ends[count - 1], tail)) {
      commentsAlone(tail);
      if (tail < text_.size()) put(text_.substr(tail));
      lastEnd_ = text_.size();
    } else if (in_.droppedText != static_cast<size_t>(-1)) {
      comments(in_.droppedText, statementLevel_);
      space(lineComment_ || lineStart_ ? Space::Line : Space::Blank, innerLevel(), in_.droppedText,
            true);
      put(text_.substr(in_.droppedText));
      lastEnd_ = text_.size();
    } else {
      comments(text_.size(), 0);
      // A block comment never closed would take a line end in as its own.
      if (!atStart() && !in_.unclosedComment) layout_.text.append(lineEnd_);
    }
    indent_ = kNoFormatToken;
    layout_.keptFrom = text_.size();
    anchor(text_.size());
  }

  // Text that begins with the bytes of a byte order mark where the source has none (a word of
  // them, dropped text) gets a blank in front: at the very start engine mode would skip them.
  void keepMarkApart() {
    if (start_ > 0 || !std::string_view(layout_.text).starts_with(kByteOrderMark)) return;
    // Built anew rather than by insert(0, …), which g++ 12 at -O2 takes for an overlapping copy.
    std::string text;
    text.reserve(layout_.text.size() + 1);
    text += ' ';
    text += layout_.text;
    layout_.text = std::move(text);
    for (auto& [sourceOffset, textOffset] : layout_.anchors) {
      if (textOffset > 0 || sourceOffset > 0) ++textOffset;
    }
  }

  // A source that does not translate: formatted up to the statement that fails, the rest from
  // `from` on as it stands.
  void keep(size_t from) {
    // Failing from its first statement, the source stays whole: what stands before that statement
    // may be all that keeps its first bytes from reading as a byte order mark.
    if (layout_.text.empty()) from = 0;
    indent_ = kNoFormatToken;
    anchor(from);
    layout_.text.append(text_.substr(from));
    anchor(text_.size());
    layout_.keptFrom = from;
    layout_.whole = false;
    std::erase_if(layout_.statements,
                  [&](const LaidStatement& s) { return in_.begins[s.first] >= from; });
    for (LaidStatement& statement : layout_.statements) {
      while (statement.last > statement.first + 1 && in_.ends[statement.last - 1] > from)
        --statement.last;
    }
  }

  const LayoutSource& in_;
  std::string_view text_;
  std::string_view lineEnd_;
  bool anchors_;
  Layout layout_;
  size_t indent_ = kNoFormatToken;  // the indentation still to write before the next text
  size_t lastEnd_ = 0;              // just past the last source text written
  size_t start_ = 0;                // the byte order mark kept in front: 3 bytes, or none
  bool lineComment_ = false;        // the last thing written is a line comment
  bool ownLineComment_ = false;     // ... a comment on a line of its own
  bool afterOpen_ = false;          // ... a '{'
  size_t comment_ = 0;              // the next comment to write
  std::vector<Frame> frames_;
  size_t statementLevel_ = 0;
  std::string_view head_;  // the first token of the statement under way
  size_t parens_ = 0;
  int forParts_ = 0;  // the ';' of a `for` header still to come
  bool inLabel_ = false;
  bool lineStart_ = false;
  std::string_view previous_;
  Kind previousKind_ = Kind::Delimiter;
  bool unary_ = false;       // the previous token is a '!' that negates what follows
  bool compounded_ = false;  // the previous token is the second of a compound operator
  size_t current_ = 0;
  Boundary boundary_;
  std::vector<std::pair<size_t, size_t>> open_;  // open statement records and their depths
};

}  // namespace

Layout layOut(const LayoutSource& source, bool withAnchors) {
  return Writer(source, withAnchors).run();
}

}  // namespace orv
