#include "orv/diagnostics.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "orv/parser.h"
#include "orv/tokenPositions.h"

namespace orv {

namespace {

// A shown line longer than this many characters is clipped around the caret.
constexpr size_t kLongLine = 300;
// Characters shown before the caret on a clipped line, and the width of the clipped window.
constexpr size_t kClipBefore = 80;
constexpr size_t kClipWidth = 160;
constexpr std::string_view kEllipsis = "...";

bool inRange(std::string_view text, size_t i, unsigned low, unsigned high) {
  if (i >= text.size()) return false;
  auto byte = static_cast<unsigned char>(text[i]);
  return byte >= low && byte <= high;
}

// Bytes in the character that starts at text[i]: a well-formed UTF-8 sequence, or else one byte.
size_t characterLength(std::string_view text, size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  auto tail = [&](size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
    return inRange(text, i + k, low, high);
  };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return tail(1) ? 2 : 1;
  if (lead == 0xE0) return tail(1, 0xA0) && tail(2) ? 3 : 1;
  if (lead == 0xED) return tail(1, 0x80, 0x9F) && tail(2) ? 3 : 1;
  if (lead >= 0xE1 && lead <= 0xEF) return tail(1) && tail(2) ? 3 : 1;
  if (lead == 0xF0) return tail(1, 0x90) && tail(2) && tail(3) ? 4 : 1;
  if (lead >= 0xF1 && lead <= 0xF3) return tail(1) && tail(2) && tail(3) ? 4 : 1;
  if (lead == 0xF4) return tail(1, 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 1;
  return 1;
}

// The character as the shown line holds it: control characters and bytes that are no UTF-8
// become '?', which keeps every character one column wide.
void appendShown(std::string& out, std::string_view character) {
  auto lead = static_cast<unsigned char>(character[0]);
  bool control =
      lead < 0x20 || lead == 0x7F ||
      (lead == 0xC2 && character.size() > 1 && static_cast<unsigned char>(character[1]) < 0xA0);
  if (character == "\t") {
    out.push_back('\t');
  } else if (control || (character.size() == 1 && lead >= 0x80)) {
    out.push_back('?');
  } else {
    out.append(character);
  }
}

// The line of the source that holds `offset`, and the offset's place in it.
struct Place {
  size_t line = 1;        // 1-based line number
  size_t column = 1;      // 1-based, in characters
  std::string_view text;  // the line without its line feed and the carriage returns before it
};

Place placeOf(std::string_view source, size_t offset) {
  Place place;
  size_t begin = 0;
  for (size_t lineFeed = source.find('\n'); lineFeed < offset;
       lineFeed = source.find('\n', begin)) {
    ++place.line;
    begin = lineFeed + 1;
  }
  size_t end = source.find('\n', begin);
  if (end == source.npos) end = source.size();
  std::string_view line = source.substr(begin, end - begin);
  // An offset inside a character stands under that character.
  for (size_t i = 0; i < line.size();) {
    size_t next = i + characterLength(line, i);
    if (next > offset - begin) break;
    i = next;
    ++place.column;
  }
  // Carriage returns that end the line are part of the line end: an offset on one is just past
  // the shown text.
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  place.text = line;
  return place;
}

// The shown line and the caret line under it. Tabs before the caret are copied so that the caret
// stays under its character whatever the tab width.
void appendExcerpt(std::string& out, const Place& place) {
  size_t characters = 0;
  for (size_t i = 0; i < place.text.size(); i += characterLength(place.text, i)) ++characters;
  size_t first = 1;  // the first and the last column shown
  size_t last = characters;
  if (characters > kLongLine) {
    first = place.column > kClipBefore ? place.column - kClipBefore : 1;
    last = first + kClipWidth - 1;
    if (last < place.column) last = place.column;
    if (last > characters) last = characters;
  }
  std::string shown;
  std::string caret;
  if (first > 1) {
    shown.append(kEllipsis);
    caret.append(kEllipsis.size(), ' ');
  }
  size_t column = 1;
  for (size_t i = 0; i < place.text.size(); ++column) {
    size_t length = characterLength(place.text, i);
    if (column >= first && column <= last) {
      std::string_view character = place.text.substr(i, length);
      appendShown(shown, character);
      if (column < place.column) caret.push_back(character == "\t" ? '\t' : ' ');
    }
    i += length;
  }
  if (last < characters) shown.append(kEllipsis);
  // A caret past the shown text (at the line's end) stands after it.
  for (; column < place.column; ++column) caret.push_back(' ');
  out.append(shown).append("\n").append(caret).append("^\n");
}

class Report {
 public:
  explicit Report(const FailureContext& context) : context_(context) {}

  // "PATH:LINE:COLUMN: KIND: MESSAGE", then the line and the caret when `excerpt` is set.
  void at(size_t offset, std::string_view kind, std::string_view message, bool excerpt = true) {
    Place place = placeOf(context_.source, offset);
    text_.append(context_.path)
        .append(":")
        .append(std::to_string(place.line))
        .append(":")
        .append(std::to_string(place.column))
        .append(": ");
    text_.append(kind).append(": ").append(message).append("\n");
    if (excerpt) appendExcerpt(text_, place);
  }

  // "PATH: KIND: MESSAGE", for what belongs to no place in the file.
  void onFile(std::string_view kind, std::string_view message) {
    text_.append(context_.path).append(": ").append(kind).append(": ").append(message).append("\n");
  }

  std::string take() { return std::move(text_); }

 private:
  const FailureContext& context_;
  std::string text_;
};

// The pieces joined into one text.
std::string concat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

// Notes on what the lexer dropped when the text ran out.
void noteDropped(Report& report, const ScanEnd& end) {
  // Carriage returns alone are the end of a CR LF line, not lost text.
  if (end.droppedCaret != kNoOffset) {
    if (end.unclosedString != kNoOffset) {
      report.at(end.unclosedString, "note",
                "this string is never closed, so it was dropped with the rest of the file");
    } else {
      report.at(end.droppedCaret, "note", "this text was dropped: no delimiter ends it");
    }
  }
  if (end.unclosedComment != kNoOffset) {
    report.at(end.unclosedComment, "note",
              "this comment is never closed; it runs to the end of the file");
  }
}

ScanEnd scanAll(const FailureContext& context) {
  return scanTokenPositions(
      context.source, false, [](const PositionedToken&) { return true; }, context.mode);
}

void describeNoTokens(Report& report, const Failure& failure, const FailureContext& context) {
  report.onFile("error", failure.message());
  if (context.source.empty()) {
    if (context.readError != 0) {
      report.onFile("note",
                    concat({"the file could not be read: ", std::strerror(context.readError)}));
    } else {
      report.onFile("note", "the file is empty");
    }
    return;
  }
  ScanEnd end = scanAll(context);
  if (end.droppedCaret == kNoOffset) {
    report.onFile("note", end.sawComment ? "the file holds only whitespace and comments"
                                         : "the file holds only whitespace");
  }
  noteDropped(report, end);
}

void describeRunOut(Report& report, const Failure& failure, const FailureContext& context) {
  ScanEnd end = scanAll(context);
  if (end.tokenCount == 0) {
    report.onFile("error", failure.message());
    return;
  }
  // The tokens ran out just after the last one.
  report.at(end.lastTokenEnd, "error", failure.message());
  if (!failure.expected().empty()) {
    report.at(end.lastTokenEnd, "note", concat({"expected '", failure.expected(), "'"}), false);
  }
  noteDropped(report, end);
}

void describeAtToken(Report& report, const Failure& failure, const FailureContext& context) {
  size_t wanted = static_cast<size_t>(failure.tokenIndex());
  size_t offset = kNoOffset;
  std::string text;
  bool startsWithCarriageReturn = false;
  if (failure.tokenIndex() >= 0) {
    // Only a closing token's text is shown, and it is short enough to come whole.
    scanTokenPositions(
        context.source, false,
        [&](const PositionedToken& token) {
          if (token.index < wanted) return true;
          offset = token.caret;
          startsWithCarriageReturn = !token.text.empty() && token.text[0] == '\r';
          text = token.text;
          return false;
        },
        context.mode);
  }
  if (offset == kNoOffset) {
    report.onFile("error", failure.message());
    return;
  }
  report.at(offset, "error", failure.message());
  if (failure.kind() == FailureKind::Unexpected) {
    report.at(offset, "note",
              text == "}" ? "no construct is open for this '}' to close"
                          : concat({"this '", text, "' label stands outside any switch body"}),
              false);
  } else if (failure.kind() == FailureKind::Expected && startsWithCarriageReturn) {
    report.at(offset, "note",
              "this token begins with the carriage return of a CR LF line end; a carriage return "
              "is not whitespace, so it joins the text after it",
              false);
  } else if (failure.kind() == FailureKind::NestingTooDeep) {
    report.at(offset, "note",
              concat({"the body opened here would be nested ", std::to_string(kMaxNesting + 1),
                      " deep; the limit is ", std::to_string(kMaxNesting)}),
              false);
  }
}

}  // namespace

std::string describeFailure(const Failure& failure, const FailureContext& context) {
  Report report(context);
  switch (failure.kind()) {
    case FailureKind::WriteFailed:
      return {};  // the message says everything; no place in the source is involved
    case FailureKind::NoTokens:
      describeNoTokens(report, failure, context);
      break;
    case FailureKind::NoMoreTokens:
      describeRunOut(report, failure, context);
      break;
    case FailureKind::Expected:
    case FailureKind::Unexpected:
    case FailureKind::NestingTooDeep:
      describeAtToken(report, failure, context);
      break;
  }
  if (context.readError != 0 && !context.source.empty()) {
    report.onFile("note",
                  concat({"reading the file stopped early: ", std::strerror(context.readError)}));
  }
  return report.take();
}

}  // namespace orv
