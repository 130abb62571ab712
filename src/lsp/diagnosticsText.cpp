/*
 * Builds JSON text by appending to one string that is passed from helper to helper. Both entry
 * points go through appendDiagnostics, which picks the entries to show, turns each line and column
 * into a range with a LineIndex of the text, and adds a summary entry when some are left out. The
 * text must be the version the diagnostics were found in, or the ranges point elsewhere.
 */
#include "lsp/diagnosticsText.h"

#include <algorithm>
#include <charconv>

#include "lsp/jsonRpc.h"
#include "lsp/positions.h"

namespace orv::lsp {

namespace {

// The protocol's severities.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSeverityInformation = 3;

// The indexes of the diagnostics shown, in order: all of them, or the errors and then the warnings
// up to kMostDiagnostics.
std::vector<size_t> shown(const std::vector<Diagnostic>& diagnostics) {
  std::vector<size_t> indexes;
  indexes.reserve(std::min(diagnostics.size(), kMostDiagnostics));
  // Errors are picked in the first pass, so warnings get only the room they leave: 1500 warnings
  // at 0 to 1499 followed by 10 errors give 0 to 989 and 1500 to 1509.
  for (Severity severity : {Severity::Error, Severity::Warning}) {
    for (size_t i = 0; i < diagnostics.size() && indexes.size() < kMostDiagnostics; ++i) {
      if (diagnostics[i].severity == severity) indexes.push_back(i);
    }
  }
  // Back to the caller's order, which the search for the first gap in appendDiagnostics relies on.
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

// Most messages are plain ASCII that JSON takes as it is; the rest goes through the library.
void appendString(std::string& out, std::string_view text) {
  // Bytes of a multi-byte character fail this test whether char is signed (negative) or unsigned
  // (above 0x7E).
  bool plain = std::all_of(text.begin(), text.end(),
                           [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
  if (!plain) {
    out.append(serialize(Json(text)));
    return;
  }
  out.push_back('"');
  out.append(text).push_back('"');
}

void appendNumber(std::string& out, size_t number) {
  // A 64-bit number has at most 20 digits, so to_chars has room and its error code needs no check.
  // It writes no terminator, hence the append by range.
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void appendPosition(std::string& out, Position position) {
  out.append("{\"line\":");
  appendNumber(out, position.line);
  out.append(",\"character\":");
  appendNumber(out, position.character);
  out.push_back('}');
}

void appendRange(std::string& out, Range range) {
  out.append("{\"start\":");
  appendPosition(out, range.start);
  out.append(",\"end\":");
  appendPosition(out, range.end);
  out.push_back('}');
}

void appendDiagnostics(std::string& out, const std::string& uri, std::string_view text,
                       const std::vector<Diagnostic>& diagnostics) {
  out.push_back('[');
  if (diagnostics.empty()) {
    out.push_back(']');
    return;
  }
  LineIndex lines(text);
  // A diagnostic's range is the character at its place, or empty at a line end.
  auto rangeAt = [&](size_t line, size_t column) {
    size_t offset = lines.offsetOfPlace(line, column);
    return Range{lines.positionOf(offset), lines.positionAfter(offset)};
  };
  // Each note repeats the uri, so it is quoted once for all of them.
  std::string quotedUri = serialize(Json(uri));
  const std::vector<size_t> indexes =
      diagnostics.size() > kMostDiagnostics ? shown(diagnostics) : std::vector<size_t>();
  // An empty index list means that nothing is cut and n itself is the index.
  const size_t count = indexes.empty() ? diagnostics.size() : indexes.size();
  out.reserve(out.size() + count * 200);  // a typical diagnostic's size
  for (size_t n = 0; n < count; ++n) {
    const Diagnostic& diagnostic = diagnostics[indexes.empty() ? n : indexes[n]];
    if (n > 0) out.push_back(',');
    out.append("{\"range\":");
    appendRange(out, rangeAt(diagnostic.line, diagnostic.column));
    out.append(",\"severity\":");
    appendNumber(out, diagnostic.severity == Severity::Error ? kSeverityError : kSeverityWarning);
    out.append(",\"source\":\"orv\",\"message\":");
    appendString(out, diagnostic.message);
    if (!diagnostic.code.empty()) {
      out.append(",\"code\":");
      appendString(out, diagnostic.code);
    }
    if (!diagnostic.notes.empty()) {
      out.append(",\"relatedInformation\":[");
      for (size_t n = 0; n < diagnostic.notes.size(); ++n) {
        const DiagnosticNote& note = diagnostic.notes[n];
        if (n > 0) out.push_back(',');
        out.append("{\"location\":{\"uri\":").append(quotedUri).append(",\"range\":");
        appendRange(out, rangeAt(note.line, note.column));
        out.append("},\"message\":");
        appendString(out, note.message);
        out.push_back('}');
      }
      out.push_back(']');
    }
    out.push_back('}');
  }
  if (count < diagnostics.size()) {
    // At the first one left out.
    size_t first = 0;
    while (first < indexes.size() && indexes[first] == first) ++first;
    // The indexes are sorted, so the first that differs from its own position marks the gap: after
    // 0 to 989 comes 1500, and first is 990. It stays in bounds because fewer indexes than
    // diagnostics were kept.
    const Diagnostic& left = diagnostics[first];
    out.append(",{\"range\":");
    appendRange(out, rangeAt(left.line, left.column));
    out.append(",\"severity\":");
    appendNumber(out, kSeverityInformation);
    out.append(",\"source\":\"orv\",\"message\":");
    appendString(out, std::to_string(diagnostics.size() - count) +
                          " more diagnostics not shown (at most " +
                          std::to_string(kMostDiagnostics) +
                          " are shown for a file; orvc reports them all)");
    out.push_back('}');
  }
  out.push_back(']');
}

}  // namespace

// codeActions matches the range and code written here against the diagnostics the client sends, so
// both entry points must write them alike; sharing appendDiagnostics keeps them so.
std::string diagnosticsText(const std::string& uri, std::string_view text,
                            const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  appendDiagnostics(out, uri, text, diagnostics);
  return out;
}

// An empty list still gives a message, with `[]`, which is how the protocol clears the diagnostics
// shown before.
std::string publishDiagnosticsText(const std::string& uri, int64_t version, std::string_view text,
                                   const std::vector<Diagnostic>& diagnostics) {
  std::string out = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",";
  out.append("\"params\":{\"uri\":");
  appendString(out, uri);
  // The cast below would turn -1 into a huge number.
  if (version >= 0) {
    out.append(",\"version\":");
    appendNumber(out, static_cast<size_t>(version));
  }
  out.append(",\"diagnostics\":");
  appendDiagnostics(out, uri, text, diagnostics);
  out.append("}}");
  return out;
}

}  // namespace orv::lsp
