#include "lsp/analysis.h"

#include <string>
#include <vector>

#include "orv/compile.h"
#include "orv/lexicalRules.h"
#include "orv/report/renderDiagnostics.h"

namespace orv::lsp {

namespace {

// Places without a line (the whole file) go to the start.
Diagnostic diagnosticOf(const orv::Diagnostic& found) {
  Diagnostic diagnostic;
  diagnostic.severity =
      found.severity == orv::Severity::Warning ? Severity::Warning : Severity::Error;
  diagnostic.code = found.name;
  diagnostic.line = found.place.line == 0 ? 1 : found.place.line;
  diagnostic.column = found.place.column == 0 ? 1 : found.place.column;
  // As orvc reports them: the token text they quote with its control characters escaped.
  diagnostic.message = escapeControls(found.message);
  for (const orv::DiagnosticNote& note : found.notes) {
    diagnostic.notes.push_back({note.place.line == 0 ? 1 : note.place.line,
                                note.place.column == 0 ? 1 : note.place.column,
                                escapeControls(note.message)});
  }
  return diagnostic;
}

}  // namespace

namespace {

SqfMode sqfMode(Mode mode) {
  return mode == Mode::Engine ? SqfMode::Engine : SqfMode::Literal;
}

}  // namespace

Translation translate(std::string_view source, const CheckOptions& options) {
  CompileOptions compileOptions;
  compileOptions.mode = sqfMode(options.mode);
  compileOptions.functions = options.functions.get();
  // An option that names no warning is ignored.
  for (std::string_view option : options.warningOptions) {
    takeWarningOption(option, compileOptions.warnings);
  }
  Compilation compilation = compile(source, compileOptions);
  Translation result;
  result.translated = compilation.translated;
  for (const orv::Diagnostic& warning : compilation.warnings) {
    // Under -Werror, the first warning made an error is the failure's message.
    if (warning.severity == orv::Severity::Error && result.message.empty()) {
      result.message = escapeControls(warning.message);
    }
    result.diagnostics.push_back(diagnosticOf(warning));
  }
  if (compilation.failure) {
    result.message = escapeControls(compilation.failure->message());
    if (compilation.failureReport)
      result.diagnostics.push_back(diagnosticOf(*compilation.failureReport));
  }
  if (result.translated) {
    // As orvc writes it: the translation and a line feed, or nothing for a source without tokens
    // (which only engine mode translates).
    result.sqf = std::move(compilation.sqf);
    if (compilation.hadTokens) result.sqf.push_back('\n');
  }
  return result;
}

void recycleSqf(std::string&& sqf) {
  orv::recycleSqf(std::move(sqf));
}

Translation translateTokens(const SourceTokens& tokens, size_t first, size_t last,
                            const CheckOptions& options) {
  std::vector<std::string_view> texts;
  texts.reserve(last - first);
  for (size_t i = first; i < last; ++i) texts.push_back(tokens.text(i));
  Compilation compilation = compileTokens(texts, sqfMode(options.mode), options.functions.get());
  Translation result;
  result.translated = compilation.translated;
  result.sqf = std::move(compilation.sqf);
  if (compilation.failure) result.message = compilation.failure->message();
  return result;
}

SourceTokens tokenize(std::string_view source, Mode mode) {
  return tokenizeWithPlaces(source, sqfMode(mode));
}

std::span<const std::string_view> keywords() {
  return orv::keywords;
}

std::string_view delimiters() {
  return orv::delimiter;
}

}  // namespace orv::lsp
