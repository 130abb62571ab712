/*
 * Turns a failure's kind and token index into a diagnostic that points into the source.
 * diagnoseFailure picks a describe function by kind. Where a place must be found, scanForFailure
 * rescans the source once, and in the same pass it can feed the clues that mistakeNotes reads
 * afterwards. Report takes source offsets, turns them into places and keeps the notes in the order
 * of the calls, so moving a call moves its note. describeFailure renders the finished diagnostic
 * as text.
 */
#include "orv/report/failureReport.h"

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "orv/parser.h"
#include "orv/positionScan.h"
#include "orv/report/mistakeNotes.h"
#include "orv/report/renderDiagnostics.h"
#include "orv/report/sourcePlaces.h"

namespace orv {

namespace {

// Builds the diagnostic of a failure: the error, then its notes in order.
class Report {
 public:
  explicit Report(const FailureContext& context) : places_(context.source) {
    diagnostic_.file = std::string(context.path);
  }

  // The error at `offset`, always with an excerpt; or a note, with one if `excerpt`.
  void at(size_t offset, std::string_view kind, std::string_view message, bool excerpt = true) {
    add(places_.sourcePlace(offset), kind, message, excerpt);
  }

  // An error or note about the whole file.
  void onFile(std::string_view kind, std::string_view message) {
    add(SourcePlace{}, kind, message, false);
  }

  // Moves the diagnostic out, so this must be the last call on a report.
  Diagnostic take() { return std::move(diagnostic_); }

 private:
  void add(SourcePlace place, std::string_view kind, std::string_view message, bool excerpt) {
    // Any kind but "error" makes a note. There is one slot for the error: a second one would
    // replace the first, and its `excerpt` is not stored.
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

// The pieces are views. A temporary such as the result of std::to_string lives until the caller's
// full expression ends, so it is still there to be copied.
std::string concat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

// Notes on what the lexer dropped when the text ran out.
void noteDropped(Report& report, const ScanEnd& end) {
  // Carriage returns alone are the end of a CR LF line, not lost text.
  if (end.droppedCaret != kNoOffset) {
    // With `a"bc` left at the end, the dropped text begins at the `a`, but the note points at the
    // quote, which is the cause.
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

// The report's one position scan: up to the failing token, or to the end of the source when the
// tokens ran out, collecting the mistake notes' clues on the way.
struct FailureScan {
  ScanEnd end;
  size_t caret = kNoOffset;  // where the failing token stands
  std::string text;          // its first bytes: a closing token comes whole
};

FailureScan scanForFailure(const Failure& failure, const FailureContext& context,
                           MistakeClues* clues) {
  FailureScan scan;
  // These two kinds have no failing token to stop at. The scan must then run to the end, because
  // the dropped-text fields of ScanEnd are filled only by a complete scan.
  bool atToken =
      failure.kind() != FailureKind::NoTokens && failure.kind() != FailureKind::NoMoreTokens;
  // A negative index would wrap to a huge value; for the kinds that stop at a token,
  // diagnoseFailure calls this only with an index of 0 or more.
  auto wanted = static_cast<size_t>(failure.tokenIndex());
  scan.end = scanTokenPositions(
      context.source, false,
      [&](const PositionedToken& token) {
        // Comes before the stop test because the clues must include the failing token itself. The
        // result is ignored: the index test below decides when to stop.
        if (clues != nullptr) clues->take(token);
        if (!atToken || token.index < wanted) return true;
        scan.caret = token.caret;
        // The token's text is a view of the scanner's buffer, which is cleared once this visitor
        // returns, so the bytes are copied.
        scan.text = token.text;
        return false;
      },
      context.mode);
  return scan;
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
  ScanEnd end = scanForFailure(failure, context, nullptr).end;
  if (end.droppedCaret == kNoOffset) {
    report.onFile("note", end.sawComment ? "the file holds only whitespace and comments"
                                         : "the file holds only whitespace");
  }
  noteDropped(report, end);
}

void describeRunOut(Report& report, const Failure& failure, const ScanEnd& end) {
  // Without tokens lastTokenEnd is still 0, and the error would point at the first character for
  // no reason.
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

void describeAtToken(Report& report, const Failure& failure, const FailureScan& scan) {
  size_t offset = scan.caret;
  const std::string& text = scan.text;
  // The caret skips a leading carriage return, so the text is the only sign that the token began
  // with one.
  bool startsWithCarriageReturn = !text.empty() && text[0] == '\r';
  // There is no caret when the failure had no token index, or when the scan ended before it
  // reached that token.
  if (offset == kNoOffset) {
    report.onFile("error", failure.message());
    return;
  }
  report.at(offset, "error", failure.message());
  if (failure.kind() == FailureKind::Unexpected) {
    // The notes from here on carry no excerpt, because the error at the same offset already shows
    // the line.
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
  // mistakeNotes returns nothing for other kinds, so for them the scan gets no clues to fill.
  bool noted = context.mistakeNotes && (failure.kind() == FailureKind::Expected ||
                                        failure.kind() == FailureKind::NoMoreTokens);
  MistakeClues clues(static_cast<size_t>(failure.tokenIndex()));
  switch (failure.kind()) {
    case FailureKind::WriteFailed:
      return std::nullopt;  // no place in the source: the message says it all
    case FailureKind::NoTokens:
      describeNoTokens(report, failure, context);
      break;
    case FailureKind::NoMoreTokens:
      describeRunOut(report, failure,
                     scanForFailure(failure, context, noted ? &clues : nullptr).end);
      break;
    case FailureKind::Expected:
    case FailureKind::Unexpected:
    case FailureKind::NestingTooDeep:
      if (failure.tokenIndex() >= 0) {
        describeAtToken(report, failure,
                        scanForFailure(failure, context, noted ? &clues : nullptr));
      } else {
        // No scan runs here, so the empty FailureScan leads to a whole-file error and the clues
        // stay empty, which makes mistakeNotes return no notes.
        describeAtToken(report, failure, FailureScan{});
      }
      break;
  }
  if (noted) {
    for (const MistakeNote& note : mistakeNotes(failure, context.source, clues, context.mode)) {
      report.at(note.offset, "note", note.message, note.excerpt);
    }
  }
  // A source that was read in part can still fail in the ways above. An empty one is left out,
  // since describeNoTokens already gives its read error.
  if (context.readError != 0 && !context.source.empty()) {
    report.onFile("note",
                  concat({"reading the file stopped early: ", std::strerror(context.readError)}));
  }
  return report.take();
}

std::string describeFailure(const Failure& failure, const FailureContext& context) {
  std::optional<Diagnostic> diagnostic = diagnoseFailure(failure, context);
  if (!diagnostic) return {};
  return renderDiagnostics({&*diagnostic, 1}, context.source);
}

}  // namespace orv
