// The library's one entry: a source in, its SQF text or a failure out, with the warnings asked
// for. Every front end (orv, orvc, the language server) compiles through here, so the stages are
// wired once: the tokenizer fills the token list on a thread of its own while the translator reads
// it, the warnings are looked for beside both, and the pages of the buffers they fill are
// prefaulted ahead of them.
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
#include "orv/translateOptions.h"
#include "orv/warnings/warningOptions.h"

namespace orv {

class TokenList;

// A translation recurses once per open body, and bodies nest up to 10,000 deep: a thread that
// compiles needs a stack well above the usual 8 MiB, so that neither a small stack limit nor a
// sanitizer's larger frames end the run.
inline constexpr size_t kTranslationStack = size_t{64} << 20;

struct CompileOptions {
  SqfMode mode = SqfMode::Literal;
  // Which warnings to look for, and which fail the source. Under -w (`none`) failure reports also
  // leave out the notes on likely mistakes, as orv's reports always have.
  WarningOptions warnings;
  bool indent = false;  // indent the SQF by four blanks a body, for people who read it
  // Whether the compilation has the machine to itself: it then indents a long text on every
  // processor. A worker of a folder build, whose neighbours have the other processors, does not.
  bool alone = true;
  // Where the CODE and TOKENS listings go, as the tokenizer makes them; none when null.
  Output* listings = nullptr;
  // The source's name, as diagnostics show it.
  std::string_view path;
};

struct Compilation {
  bool translated = false;
  // The SQF text, without a final line feed; empty when the source did not translate.
  std::string sqf;
  // Whether the source had any tokens: engine SQF of a source without tokens is empty.
  bool hadTokens = false;
  // The warnings, in the order of their places; those that -Werror makes errors fail the source.
  std::vector<Diagnostic> warnings;
  // Why the translation failed, when it did, and where in the source (none for a failure with no
  // place, such as a failed write).
  std::optional<Failure> failure;
  std::optional<Diagnostic> failureReport;
};

// Memory that one thread's compilations reuse one after another (a worker of a folder build): the
// token list keeps its pages instead of taking fresh ones for each source.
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

// Gives the SQF text of an earlier compilation on this thread back once it is written out, so that
// the next compilation on the thread writes over its memory instead of taking fresh pages.
void recycleSqf(std::string&& sqf);

// Compiles `source`. A listing that cannot be written is trouble of the run, not of the source:
// its Failure is thrown. Any other failure is told in the result.
Compilation compile(const SourceFile& source, const CompileOptions& options);
Compilation compile(const SourceFile& source, const CompileOptions& options, CompileMemory& memory);
// The same for a text in memory, which was read whole.
Compilation compile(std::string_view source, const CompileOptions& options);

// Translates `tokens` alone, as the whole of a source, without warnings or a report: for a front
// end that shows what a part of a source (a statement) translates to.
Compilation compileTokens(std::span<const std::string_view> tokens, SqfMode mode);

}  // namespace orv
