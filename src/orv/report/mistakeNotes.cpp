#include "orv/report/mistakeNotes.h"

#include "orv/positionScan.h"

namespace orv {

namespace {

constexpr std::string_view kElseIf = "elseif";

// What the tokens before the failing one (or before the end) tell.
struct Before {
  PositionedToken previous;  // the token before the failing one; its text is not kept
  bool hasPrevious = false;
  std::string head;  // the first bytes of the statement's first token
  size_t headAt = kNoOffset;
  int64_t parentheses = 0;  // open since the statement began
  struct Open {
    size_t brace;
    size_t head;  // the statement that the body belongs to, when it is a switch
  };
  std::vector<Open> open;   // the bodies open, innermost last
  PositionedToken failing;  // its text is not kept
  std::string failingText;
  bool hasFailing = false;
};

Before scanBefore(std::string_view source, size_t failing, SqfMode mode) {
  Before before;
  bool atStatementStart = true;
  bool headIsSwitch = false;
  scanTokenPositions(
      source, false,
      [&](const PositionedToken& token) {
        if (token.index == failing) {
          before.failing = token;
          before.failingText = std::string(token.text);
          before.hasFailing = true;
          return false;
        }
        std::string_view text = token.text;
        if (atStatementStart) {
          before.head = std::string(text);
          before.headAt = token.caret;
          before.parentheses = 0;
          headIsSwitch = text == "switch";
        }
        atStatementStart = text == ";" || text == "{" || text == "}" || text == ":";
        if (text == "(") ++before.parentheses;
        if (text == ")") --before.parentheses;
        if (text == "{")
          before.open.push_back({token.caret, headIsSwitch ? before.headAt : kNoOffset});
        if (text == "}" && !before.open.empty()) before.open.pop_back();
        before.previous = token;
        before.previous.text = {};
        before.hasPrevious = true;
        return true;
      },
      mode);
  return before;
}

// Just past the last character that the token starting at `first` has on its first line.
size_t endOnFirstLine(std::string_view source, size_t first, size_t last) {
  size_t lineFeed = source.find('\n', first);
  if (lineFeed == source.npos || lineFeed > last) return last + 1;
  size_t end = lineFeed;
  while (end > first &&
         (source[end - 1] == ' ' || source[end - 1] == '\t' || source[end - 1] == '\r')) {
    --end;
  }
  return end;
}

// The last line comment between `from` and `to` whose text holds `wanted`.
size_t lineCommentHolding(std::string_view source, size_t from, size_t to, char wanted) {
  size_t found = kNoOffset;
  for (size_t i = from; i + 1 < to;) {
    if (source[i] == '/' && source[i + 1] == '/') {
      size_t end = source.find('\n', i + 2);
      if (end == source.npos) end = source.size();
      if (source.substr(i + 2, end - i - 2).find(wanted) != std::string_view::npos) found = i;
      i = end;
    } else if (source[i] == '/' && source[i + 1] == '*') {
      size_t close = source.find("*/", i + 1);
      i = close == source.npos ? source.size() : close + 2;
    } else {
      ++i;
    }
  }
  return found;
}

size_t lineOf(std::string_view source, size_t offset) {
  size_t line = 0;
  for (size_t i = 0; i < offset && i < source.size(); ++i) line += source[i] == '\n';
  return line;
}

}  // namespace

std::vector<MistakeNote> mistakeNotes(const Failure& failure, std::string_view source,
                                      SqfMode mode) {
  std::vector<MistakeNote> notes;
  bool runOut = failure.kind() == FailureKind::NoMoreTokens;
  if (failure.kind() != FailureKind::Expected && !runOut) return notes;
  Before before = scanBefore(source, static_cast<size_t>(failure.tokenIndex()), mode);
  const std::string& expected = failure.expected();
  if (runOut) {
    if (expected == "}" && !before.open.empty()) {
      const Before::Open& open = before.open.back();
      notes.push_back({open.brace, "the body opened here is still open", true});
      if (open.head != kNoOffset) notes.push_back({open.head, "in this switch", false});
      size_t comment = lineCommentHolding(source, open.brace, source.size(), '}');
      if (comment != kNoOffset) {
        notes.push_back({comment,
                         "this comment holds a '}': a '//' comment runs to the end of its line",
                         true});
      }
    }
    return notes;
  }
  if (!before.hasFailing) return notes;
  if (before.headAt != kNoOffset && std::string_view(before.head).starts_with(kElseIf)) {
    notes.push_back({before.headAt,
                     "'else if' is read as one name, '" + before.head +
                         "…': write the 'if' inside the braces of the 'else'",
                     true});
  }
  if (expected == ";" && before.failingText == "," && before.parentheses > 0) {
    notes.push_back({before.failing.caret,
                     "the first ',' ended the expression: inside an expression a call takes one "
                     "argument; a call with more works in an inline block, such as "
                     "'sqf: sum = [1, 2] call add; sqf'",
                     false});
  }
  if ((expected == ";" || expected == "}") && before.hasPrevious) {
    // The comment may also stand inside the previous token, which it joined to the next line.
    size_t comment =
        lineCommentHolding(source, before.previous.first, before.failing.first, expected[0]);
    if (comment != kNoOffset) {
      notes.push_back(
          {comment,
           "this comment holds a '" + expected + "': a '//' comment runs to the end of its line",
           true});
    } else if (expected == ";" &&
               lineOf(source, before.failing.caret) > lineOf(source, before.previous.first)) {
      notes.push_back({endOnFirstLine(source, before.previous.first, before.previous.last),
                       "a ';' may be missing here", true});
    }
  }
  return notes;
}

}  // namespace orv
