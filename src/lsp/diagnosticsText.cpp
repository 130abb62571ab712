#include "lsp/diagnosticsText.h"

#include "lsp/jsonRpc.h"
#include "lsp/positions.h"

namespace orv::lsp {

namespace {

// The protocol's severities.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;

void appendString(std::string& out, std::string_view text) {
  out.append(serialize(Json(text)));
}

void appendPosition(std::string& out, Position position) {
  out.append("{\"line\":")
      .append(std::to_string(position.line))
      .append(",\"character\":")
      .append(std::to_string(position.character))
      .push_back('}');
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
  // A diagnostic marks the character at its place, or nothing at the end of a line.
  auto rangeAt = [&](size_t line, size_t column) {
    size_t offset = lines.offsetOfPlace(line, column);
    return Range{lines.positionOf(offset), lines.positionAfter(offset)};
  };
  std::string quotedUri = serialize(Json(uri));
  for (size_t i = 0; i < diagnostics.size(); ++i) {
    const Diagnostic& diagnostic = diagnostics[i];
    if (i > 0) out.push_back(',');
    out.append("{\"range\":");
    appendRange(out, rangeAt(diagnostic.line, diagnostic.column));
    out.append(",\"severity\":")
        .append(std::to_string(diagnostic.severity == Severity::Error ? kSeverityError
                                                                      : kSeverityWarning))
        .append(",\"source\":\"orv\",\"message\":");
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
  out.push_back(']');
}

}  // namespace

std::string diagnosticsText(const std::string& uri, std::string_view text,
                            const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  appendDiagnostics(out, uri, text, diagnostics);
  return out;
}

std::string publishDiagnosticsText(const std::string& uri, int64_t version, std::string_view text,
                                   const std::vector<Diagnostic>& diagnostics) {
  std::string out = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",";
  out.append("\"params\":{\"uri\":");
  appendString(out, uri);
  if (version >= 0) out.append(",\"version\":").append(std::to_string(version));
  out.append(",\"diagnostics\":");
  appendDiagnostics(out, uri, text, diagnostics);
  out.append("}}");
  return out;
}

}  // namespace orv::lsp
