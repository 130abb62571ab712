// The library's one entry point: a source in, SQF text or a failure out, with the requested
// warnings. orv, orvc and the language server all compile through here, so the stages are wired
// once: the tokenizer fills the token list on its own thread while the translator reads it, the
// warnings are found in parallel with both, and the buffers they fill are prefaulted.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orv/base/failure.h"
#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orv/report/diagnostic.h"
#include "orv/runFunctions.h"
#include "orv/sqfDraft.h"
#include "orv/translateOptions.h"
#include "orv/warnings/warningOptions.h"

namespace orv {

class TokenList;

// Translation recurses once per open body, up to 10,000 deep: a compiling thread needs a stack
// well above the usual 8 MiB, also with a sanitizer's larger frames.
inline constexpr size_t kTranslationStack = size_t{64} << 20;

struct CompileOptions {
  SqfMode mode = SqfMode::Literal;
  // Which warnings to report and which fail the source. Under -w (`none`) failure reports also
  // omit the mistake notes, as orv's reports always have.
  WarningOptions warnings;
  bool indent = false;  // indent the SQF by four blanks per body, for human readers
  // The compilation has the machine to itself: indent a long text on every CPU. Not for a folder
  // build's workers, which share the CPUs.
  bool alone = true;
  // Sink for the CODE and TOKENS listings as the tokenizer writes them; none if null.
  Output* listings = nullptr;
  // The source's name, as shown in diagnostics.
  std::string_view path;
  // Engine SQF: the functions that the run's other inputs define (the source's own are found as it
  // is read), for the calls `name(…)` inside expressions.
  const RunFunctions* functions = nullptr;
  // Engine SQF: note the functions the source defines (Compilation::functions), for a run that
  // gives them to its other inputs.
  bool noteFunctions = false;
  // Engine SQF: note those functions and the calls inside its expressions too (Compilation::calls,
  // ::outsideCalls), for warnings about them and for a run that follows its functions.
  bool noteCalls = false;
};

struct Compilation {
  bool translated = false;
  // The SQF text, without a final line feed; empty if the source did not translate.
  std::string sqf;
  // Whether the source had any tokens: engine SQF of a token-free source is empty.
  bool hadTokens = false;
  // Warnings in source order; those that -Werror makes errors fail the source.
  std::vector<Diagnostic> warnings;
  // Why translation failed, and where (no report for a failure without a position, such as a
  // failed write).
  std::optional<Failure> failure;
  std::optional<Diagnostic> failureReport;
  // With noteFunctions or noteCalls, once translated: the functions the source defines.
  std::vector<FunctionDefinition> functions;
  // With noteCalls: every `name(…)` inside an expression, in source order, and the names of those
  // that the source does not define, once each.
  std::vector<CallSite> calls;
  std::vector<std::string> outsideCalls;
};

// Memory reused by one thread's successive compilations (a folder build's worker): the token list
// keeps its pages instead of faulting in new ones per source.
class CompileMemory {
 public:
  CompileMemory();
  ~CompileMemory();
  CompileMemory(const CompileMemory&) = delete;
  CompileMemory& operator=(const CompileMemory&) = delete;

 private:
  friend Compilation compile(const SourceFile& source, const CompileOptions& options,
                             CompileMemory& memory);
  std::unique_ptr<TokenList> tokens_;
};

// Hands back the SQF text of an earlier compilation on this thread once it is written out, so that
// the next one here reuses its memory instead of faulting in new pages.
void recycleSqf(std::string&& sqf);

// Compiles `source`. A listing that cannot be written is an I/O failure, not an error in the
// source, and is thrown; any other failure is returned in the result.
Compilation compile(const SourceFile& source, const CompileOptions& options);
Compilation compile(const SourceFile& source, const CompileOptions& options, CompileMemory& memory);
// The same for a text already read whole into memory.
Compilation compile(std::string_view source, const CompileOptions& options);

// Translates `tokens` alone, as a whole source, without warnings or a report: for a front end that
// shows what part of a source (a statement) translates to. `functions`, if given, are the
// functions that the rest of the run defines.
Compilation compileTokens(std::span<const std::string_view> tokens, SqfMode mode,
                          const RunFunctions* functions = nullptr);

}  // namespace orv
