#include "lsp/analysis.h"

#include <charconv>
#include <optional>

#include "orv/diagnostics.h"
#include "orv/failure.h"
#include "orv/output.h"
#include "orv/parser.h"
#include "orv/tokenPositions.h"
#include "orv/tokenizer.h"

namespace orv::lsp {

namespace {

// The path the failure reports are made for. A report shows source lines with their control
// characters as '?', so the lines that begin with this one are exactly its
// "PATH:LINE:COLUMN: KIND: MESSAGE" and "PATH: KIND: MESSAGE" lines.
constexpr std::string_view kReportPath = "\x01";

struct ReportLine {
  size_t line = 1;
  size_t column = 1;
  std::string_view kind;
  std::string_view message;
};

bool readNumber(std::string_view text, size_t& at, size_t& number) {
  auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), number);
  if (error != std::errc() || number == 0) return false;
  at = static_cast<size_t>(end - text.data());
  return true;
}

bool skip(std::string_view text, size_t& at, std::string_view expected) {
  if (text.substr(at, expected.size()) != expected) return false;
  at += expected.size();
  return true;
}

// Reads the report line at `at` and the excerpt under it (the shown line and the caret line), if
// any, and moves `at` past them. `knownMessage` is the line's message when the caller knows it:
// a failure's message quotes a token, and a token may hold line feeds.
std::optional<ReportLine> readReportLine(std::string_view report, size_t& at,
                                         std::string_view knownMessage) {
  size_t i = at;
  ReportLine line;
  if (!skip(report, i, kReportPath) || !skip(report, i, ":")) return std::nullopt;
  if (!skip(report, i, " ")) {
    if (!readNumber(report, i, line.line) || !skip(report, i, ":") ||
        !readNumber(report, i, line.column) || !skip(report, i, ": ")) {
      return std::nullopt;
    }
  }
  size_t kindEnd = report.find(": ", i);
  if (kindEnd == report.npos) return std::nullopt;
  line.kind = report.substr(i, kindEnd - i);
  i = kindEnd + 2;
  if (!knownMessage.empty() && report.substr(i, knownMessage.size()) == knownMessage &&
      report.substr(i + knownMessage.size(), 1) == "\n") {
    line.message = knownMessage;
  } else {
    line.message = report.substr(i, report.find('\n', i) - i);
  }
  i += line.message.size();
  if (!skip(report, i, "\n")) return std::nullopt;
  if (i < report.size() && report.substr(i, kReportPath.size()) != kReportPath) {
    for (int excerptLine = 0; excerptLine < 2; ++excerptLine) {
      size_t lineFeed = report.find('\n', i);
      if (lineFeed == report.npos) return std::nullopt;
      i = lineFeed + 1;
    }
  }
  at = i;
  return line;
}

// The failure as orvc reports it, read back from the report the library writes for it.
Diagnostic diagnosticOf(const Failure& failure, std::string_view source, SqfMode mode) {
  std::string report = describeFailure(failure, {kReportPath, source, 0, mode});
  Diagnostic diagnostic;
  diagnostic.message = failure.message();
  size_t at = 0;
  std::optional<ReportLine> first = readReportLine(report, at, failure.message());
  if (!first) return diagnostic;  // no place in the source: the message alone, at its start
  diagnostic.severity = first->kind == "warning" ? Severity::Warning : Severity::Error;
  diagnostic.line = first->line;
  diagnostic.column = first->column;
  while (std::optional<ReportLine> note = readReportLine(report, at, {})) {
    diagnostic.notes.push_back({note->line, note->column, std::string(note->message)});
  }
  return diagnostic;
}

bool isConverted(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

// In translate, translateTokens and tokenize, the mode chooses between engine SQF and the literal
// translation (and the lexical rules the source is read by), and `options.warningOptions` which
// warnings are reported. The library finds no warnings yet.

namespace {

TranslateOptions translateOptions(Mode mode) {
  return {mode == Mode::Engine ? SqfMode::Engine : SqfMode::Literal};
}

}  // namespace

Translation translate(std::string_view source, const CheckOptions& options) {
  Translation result;
  NullOutput noListings;
  TokenList tokens;
  try {
    tokens = Tokenize(source, noListings, translateOptions(options.mode));
    result.sqf = Parse(tokens, translateOptions(options.mode));
    // As orvc writes it: the translation and a line feed, or for a source without tokens (which
    // only engine SQF translates) nothing, with orvc's warning.
    if (tokens.empty()) {
      Diagnostic empty;
      empty.severity = Severity::Warning;
      empty.message = "no tokens to translate; the SQF is empty";
      result.diagnostics.push_back(std::move(empty));
    } else {
      result.sqf.push_back('\n');
    }
    result.translated = true;
  } catch (const Failure& failure) {
    result.sqf.clear();
    result.message = failure.message();
    result.diagnostics.push_back(
        diagnosticOf(failure, source, translateOptions(options.mode).mode));
  }
  return result;
}

Translation translateTokens(const SourceTokens& tokens, size_t first, size_t last,
                            const CheckOptions& options) {
  Translation result;
  TokenList list;
  for (size_t i = first; i < last; ++i) list.append(tokens.text(i));
  try {
    result.sqf = Parse(list, translateOptions(options.mode));
    result.translated = true;
  } catch (const Failure& failure) {
    result.sqf.clear();
    result.message = failure.message();
  }
  return result;
}

SourceTokens tokenize(std::string_view source, Mode mode) {
  SourceTokens result;
  NullOutput noListings;
  TokenList tokens = Tokenize(source, noListings, translateOptions(mode));
  result.texts_.reserve(tokens.listing().size());
  result.textStarts_.reserve(tokens.size() + 1);
  for (size_t i = 0; i < tokens.size(); ++i) {
    result.textStarts_.push_back(result.texts_.size());
    result.texts_.append(tokens[i].token);
  }
  result.textStarts_.push_back(result.texts_.size());
  result.begins_.reserve(tokens.size());
  result.ends_.reserve(tokens.size());
  scanTokenPositions(
      source, false,
      [&](const PositionedToken& token) {
        if (token.index >= tokens.size()) return false;
        result.begins_.push_back(token.first);
        result.ends_.push_back(token.last + 1);
        return true;
      },
      translateOptions(mode).mode);
  // The scan follows the tokenizer's rules and finds the same tokens; were it ever to find fewer,
  // the tokens without a place are left out rather than given a wrong one.
  result.textStarts_.resize(result.begins_.size() + 1);
  return result;
}

std::string SourceTokens::spelling(std::string_view source, size_t i) const {
  std::string_view token = text(i);
  if (!isConverted(token)) return std::string(token);
  // The source's bytes, less the whitespace that the tokenizer drops between them.
  std::string spelled;
  for (char c : source.substr(begin(i), end(i) - begin(i))) {
    if (!byteArrayContains(whitespace, c)) spelled.push_back(c);
  }
  return spelled;
}

std::span<const std::string_view> keywords() {
  return orv::keywords;
}

std::string_view delimiters() {
  return orv::delimiter;
}

}  // namespace orv::lsp
