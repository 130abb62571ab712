/*
 * Guesses the likely mistake behind a failure from the tokens before it. MistakeClues::take runs
 * once for each token of the report's scan and keeps a small state: the current statement's head,
 * its parenthesis depth, the open bodies and the previous token. After the scan, mistakeNotes
 * compares that state with what the parser expected, and goes back to the source text only to look
 * for comments and line ends, which the tokens do not show.
 */
#include "orv/report/mistakeNotes.h"

#include "orv/lexicalRules.h"

namespace orv {

namespace {

constexpr std::string_view kElseIf = "elseif";

// Just past the last character that the token starting at `first` has on its first line.
size_t endOnFirstLine(std::string_view source, size_t first, size_t last) {
  // A token can span lines, since whitespace inside it is dropped. For the source `1 \nb` with
  // first 0 and last 3, the line feed is at 2 and trimming the space gives 1, just past the `1`.
  size_t lineFeed = source.find('\n', first);
  if (lineFeed == source.npos || lineFeed > last) return last + 1;
  size_t end = lineFeed;
  while (end > first &&
         (source[end - 1] == ' ' || source[end - 1] == '\t' || source[end - 1] == '\r')) {
    --end;
  }
  return end;
}

// The last line comment between `from` and `to` (outside any string) whose text holds `wanted`;
// in engine mode comment markers inside strings are text.
size_t lineCommentHolding(std::string_view source, size_t from, size_t to, char wanted,
                          SqfMode mode) {
  // A later match replaces an earlier one, so the result is the comment nearest to `to`.
  size_t found = kNoOffset;
  QuoteRule quotes;
  bool engine = mode == SqfMode::Engine;
  for (size_t i = from; i + 1 < to;) {
    bool opens = source[i] == '/' && !quotes.inString();
    if (opens && source[i + 1] == '/') {
      size_t end = source.find('\n', i + 2);
      if (end == source.npos) end = source.size();
      if (source.substr(i + 2, end - i - 2).find(wanted) != std::string_view::npos) found = i;
      i = end;
    } else if (opens && source[i + 1] == '*') {
      size_t close = source.find("*/", i + 1);
      i = close == source.npos ? source.size() : close + 2;
    } else {
      // Only characters outside comments reach the quote rule, so a quote in a comment opens no
      // string. In literal mode nothing is fed, and markers inside strings count as comments.
      if (engine) quotes.take(source[i]);
      ++i;
    }
  }
  return found;
}

// Counts from 0, which is enough because the results are only compared with each other.
size_t lineOf(std::string_view source, size_t offset) {
  size_t line = 0;
  for (size_t i = 0; i < offset && i < source.size(); ++i) line += source[i] == '\n';
  return line;
}

}  // namespace

bool MistakeClues::take(const PositionedToken& token) {
  // Returns before the state below changes, so the clues describe what stood before the failing
  // token.
  if (token.index == failing_) {
    failingToken_ = token;
    failingText_ = std::string(token.text);
    // The view would outlive the scanner's buffer, so it is emptied; the line above has copied the
    // text.
    failingToken_.text = {};
    hasFailing_ = true;
    return false;
  }
  std::string_view text = token.text;
  // A '{' that starts a statement becomes the head itself. In `switch (x) { case 1: {` the first
  // brace therefore records the switch and the second records none.
  if (atStatementStart_) {
    head_ = std::string(text);
    headAt_ = token.caret;
    parentheses_ = 0;
    headIsSwitch_ = text == "switch";
  }
  atStatementStart_ = text == ";" || text == "{" || text == "}" || text == ":";
  if (text == "(") ++parentheses_;
  if (text == ")") --parentheses_;
  if (text == "{") open_.push_back({token.caret, headIsSwitch_ ? headAt_ : kNoOffset});
  // A '}' with no open body is ignored, as popping an empty vector is undefined.
  if (text == "}" && !open_.empty()) open_.pop_back();
  previous_ = token;
  previous_.text = {};
  hasPrevious_ = true;
  return true;
}

std::vector<MistakeNote> mistakeNotes(const Failure& failure, std::string_view source,
                                      const MistakeClues& clues, SqfMode mode) {
  std::vector<MistakeNote> notes;
  bool runOut = failure.kind() == FailureKind::NoMoreTokens;
  if (failure.kind() != FailureKind::Expected && !runOut) return notes;
  const std::string& expected = failure.expected();
  if (runOut) {
    // The last entry is the innermost open body, the one whose '}' the parser still wanted.
    if (expected == "}" && !clues.open_.empty()) {
      const MistakeClues::Open& open = clues.open_.back();
      notes.push_back({open.brace, "the body opened here is still open", true});
      if (open.head != kNoOffset) notes.push_back({open.head, "in this switch", false});
      size_t comment = lineCommentHolding(source, open.brace, source.size(), '}', mode);
      if (comment != kNoOffset) {
        notes.push_back({comment,
                         "this comment holds a '}': a '//' comment runs to the end of its line",
                         true});
      }
    }
    return notes;
  }
  // The scan never reached the failing token, so there is no place to compare with.
  if (!clues.hasFailing_) return notes;
  if (clues.headAt_ != kNoOffset && std::string_view(clues.head_).starts_with(kElseIf)) {
    notes.push_back({clues.headAt_,
                     "'else if' is read as one name, '" + clues.head_ +
                         "…': write the 'if' inside the braces of the 'else'",
                     true});
  }
  // In `x = f(1, 2);` the depth is 1 when the ',' arrives where a ';' was expected.
  if (expected == ";" && clues.failingText_ == "," && clues.parentheses_ > 0) {
    notes.push_back({clues.failingToken_.caret,
                     "the first ',' ended the expression: inside an expression a call takes one "
                     "argument; a call with more works in an inline block, such as "
                     "'sqf: sum = [1, 2] call add; sqf'",
                     false});
  }
  if ((expected == ";" || expected == "}") && clues.hasPrevious_) {
    // The comment may also lie inside the previous token, which it joined to the next line.
    size_t comment = lineCommentHolding(source, clues.previous_.first, clues.failingToken_.first,
                                        expected[0], mode);
    // A comment that hides the expected character explains the failure better, so the missing ';'
    // is suggested only without one, and only if the failing token stands on a later line than the
    // previous token's start.
    if (comment != kNoOffset) {
      notes.push_back(
          {comment,
           "this comment holds a '" + expected + "': a '//' comment runs to the end of its line",
           true});
    } else if (expected == ";" &&
               lineOf(source, clues.failingToken_.caret) > lineOf(source, clues.previous_.first)) {
      notes.push_back({endOnFirstLine(source, clues.previous_.first, clues.previous_.last),
                       "a ';' may be missing here", true});
    }
  }
  return notes;
}

}  // namespace orv
