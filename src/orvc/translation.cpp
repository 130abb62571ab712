/*
 * Sits between orvc and the compiler: both `translate` overloads build CompileOptions from the
 * command line, compile, and turn the Compilation into text ready to write. The shorter one
 * compiles with `alone` set; the other passes in the caller's memory and the run's functions, and
 * also hands back what the source defines and calls.
 */
#include "orvc/translation.h"

#include "orv/report/renderDiagnostics.h"

namespace orv::orvc {

namespace {

// The result holds the address of `listings`, which must outlive the compile. A non-null
// `functions` also switches on noting the source's own functions.
CompileOptions compileOptions(std::string_view path, const Options& options, Output& listings,
                              bool alone, const RunFunctions* functions = nullptr,
                              bool outsideCalls = false) {
  CompileOptions compileOptions;
  compileOptions.mode = options.translation.mode;
  compileOptions.warnings = options.warnings;
  compileOptions.indent = options.indent;
  compileOptions.alone = alone;
  compileOptions.listings = &listings;
  compileOptions.path = path;
  compileOptions.functions = functions;
  compileOptions.noteFunctions = functions != nullptr;
  compileOptions.noteCalls = outsideCalls;
  return compileOptions;
}

Translation translation(Compilation&& compilation, std::string_view source) {
  Translation result;
  result.translated = compilation.translated;
  // Errors in this list are rendered but not counted: two warnings and one error give a count of
  // 2.
  for (const Diagnostic& warning : compilation.warnings) {
    if (warning.severity == Severity::Warning) ++result.warnings;
  }
  result.warning = renderDiagnostics(compilation.warnings, source);
  // A failure report takes precedence: `text` then holds the report, and no SQF is passed on.
  if (compilation.failureReport) {
    result.text = renderDiagnostics({&*compilation.failureReport, 1}, source);
  } else if (compilation.translated) {
    result.text = std::move(compilation.sqf);
    // A source without tokens gives empty engine SQF and an empty file (no newline), so a
    // placeholder source does not fail a folder build; the `empty` warning flags it.
    if (compilation.hadTokens) result.text.push_back('\n');
  }
  return result;
}

}  // namespace

Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings) {
  return translation(compile(source, compileOptions(path, options, listings, true)), source.text);
}

Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings, CompileMemory& memory, const RunFunctions* functions,
                      bool outsideCalls) {
  Compilation compilation = compile(
      source, compileOptions(path, options, listings, false, functions, outsideCalls), memory);
  // translation() does not carry these two lists over, so they are taken out before `compilation`
  // is handed to it.
  std::vector<FunctionDefinition> defined = std::move(compilation.functions);
  std::vector<std::string> outside = std::move(compilation.outsideCalls);
  Translation result = translation(std::move(compilation), source.text);
  result.functions = std::move(defined);
  result.outsideCalls = std::move(outside);
  return result;
}

}  // namespace orv::orvc
