#include "orv/report/failureReport.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "orv/report/mistakeNotes.h"
#include "orv/parser.h"
#include "orv/report/sourcePlaces.h"
#include "orv/positionScan.h"

namespace orv {

namespace {

// A shown line longer than this many characters is clipped around the caret.
constexpr size_t kLongLine = 300;
// Characters shown before the caret on a clipped line, and the width of the clipped window.
constexpr size_t kClipBefore = 80;
constexpr size_t kClipWidth = 160;
constexpr std::string_view kEllipsis = "...";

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

// The excerpts of one report, which shows many places of few lines, mostly in order: how many
// characters each of the two lines shown last has, and the character reached on it, so that many
// places on one long line cost the window around each, not the whole line each time.
class Excerpts {
 public:
  // Appends the shown line and the caret line under it. Tabs before the caret are copied so that
  // the caret stays under its character whatever the tab width.
  void append(std::string& out, const LinePlace& place) {
    Line& line = lineOf(place.text);
    size_t characters = line.characters;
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
    if (line.column > first) {
      line.column = 1;
      line.at = 0;
    }
    std::string_view text = place.text;
    for (; line.column < first; ++line.column) line.at += characterLength(text, line.at);
    size_t column = line.column;
    for (size_t i = line.at; i < text.size() && column <= last; ++column) {
      size_t length = characterLength(text, i);
      std::string_view character = text.substr(i, length);
      appendShown(shown, character);
      if (column < place.column) caret.push_back(character == "\t" ? '\t' : ' ');
      i += length;
    }
    if (last < characters) shown.append(kEllipsis);
    // A caret past the shown text (at the line's end) stands after it.
    for (; column < place.column; ++column) caret.push_back(' ');
    out.append(shown).append("\n").append(caret).append("^\n");
  }

 private:
  struct Line {
    const char* text = nullptr;
    size_t size = 0;
    size_t characters = 0;
    size_t column = 1;  // the character reached, which begins `at` bytes into the line
    size_t at = 0;
  };

  Line& lineOf(std::string_view text) {
    for (size_t k = 0; k < lines_.size(); ++k) {
      if (lines_[k].text == text.data() && lines_[k].size == text.size()) {
        older_ = 1 - k;
        return lines_[k];
      }
    }
    Line& line = lines_[older_];
    older_ = 1 - older_;
    line = {text.data(), text.size(), 0, 1, 0};
    for (size_t i = 0; i < text.size(); i += characterLength(text, i)) ++line.characters;
    return line;
  }

  std::array<Line, 2> lines_;
  size_t older_ = 0;  // the line to forget next
};

// Builds the diagnostic of a failure: the error, then its notes in order.
class Report {
 public:
  explicit Report(const FailureContext& context) : places_(context.source) {
    diagnostic_.file = std::string(context.path);
  }

  // The error at `offset`, shown with its line and a caret; or a note, with them when `excerpt`
  // is set.
  void at(size_t offset, std::string_view kind, std::string_view message, bool excerpt = true) {
    add(places_.sourcePlace(offset), kind, message, excerpt);
  }

  // What belongs to no place in the file.
  void onFile(std::string_view kind, std::string_view message) {
    add(SourcePlace{}, kind, message, false);
  }

  Diagnostic take() { return std::move(diagnostic_); }

 private:
  void add(SourcePlace place, std::string_view kind, std::string_view message, bool excerpt) {
    if (kind == "error") {
      diagnostic_.place = place;
      diagnostic_.message = std::string(message);
    } else {
      diagnostic_.notes.push_back({place, std::string(message), excerpt});
    }
  }

  PlaceFinder places_;
  Diagnostic diagnostic_;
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

std::optional<Diagnostic> diagnoseFailure(const Failure& failure, const FailureContext& context) {
  Report report(context);
  switch (failure.kind()) {
    case FailureKind::WriteFailed:
      return std::nullopt;  // the message says everything; no place in the source is involved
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
  if (context.mistakeNotes) {
    for (const MistakeNote& note : mistakeNotes(failure, context.source, context.mode)) {
      report.at(note.offset, "note", note.message, note.excerpt);
    }
  }
  if (context.readError != 0 && !context.source.empty()) {
    report.onFile("note",
                  concat({"reading the file stopped early: ", std::strerror(context.readError)}));
  }
  return report.take();
}

std::string renderDiagnostics(std::span<const Diagnostic> diagnostics, std::string_view source) {
  std::string text;
  // About what a warning with its line and a note take, so that the text of many seldom moves.
  text.reserve(diagnostics.size() * 256);
  PlaceFinder places(source);
  Excerpts excerpts;
  auto line = [&](std::string_view file, const SourcePlace& place, std::string_view kind,
                  std::string_view message, std::string_view name, bool excerpt) {
    text.append(file);
    if (place.offset != kNoOffset) {
      text.append(":")
          .append(std::to_string(place.line))
          .append(":")
          .append(std::to_string(place.column));
    }
    text.append(": ").append(kind).append(": ").append(message);
    if (!name.empty()) text.append(name);
    text.append("\n");
    if (excerpt && place.offset != kNoOffset) excerpts.append(text, places.at(place.offset));
  };
  for (const Diagnostic& diagnostic : diagnostics) {
    bool warning = diagnostic.severity == Severity::Warning;
    std::string name;
    if (!diagnostic.name.empty()) {
      name = concat({warning ? " [-W" : " [-Werror=", diagnostic.name, "]"});
    }
    line(diagnostic.file, diagnostic.place, warning ? "warning" : "error", diagnostic.message, name,
         true);
    for (const DiagnosticNote& note : diagnostic.notes) {
      line(diagnostic.file, note.place, "note", note.message, {}, note.excerpt);
    }
  }
  return text;
}

std::string describeFailure(const Failure& failure, const FailureContext& context) {
  std::optional<Diagnostic> diagnostic = diagnoseFailure(failure, context);
  if (!diagnostic) return {};
  return renderDiagnostics({&*diagnostic, 1}, context.source);
}

}  // namespace orv
