// The server's one door to the orv library: a source (whole, or a range of its tokens) translated
// with the diagnostics orvc would report, and its tokens with their positions. The rest of the
// server works on the plain values below, so a change in the library's interface stays in
// analysis.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orv/runFunctions.h"
#include "orv/sourceTokens.h"

namespace orv::lsp {

// Engine SQF (orvc's default) or literal SQF (orv's output, orvc --literal).
enum class Mode { Engine, Literal };

struct CheckOptions {
  Mode mode = Mode::Engine;
  // orvc's warning options as written on its command line: "-Wno-joined-words", "-Werror", "-w".
  std::vector<std::string> warningOptions;
  // The functions that the rest of the workspace defines, which engine SQF calls inside
  // expressions as a folder build does; none if null.
  std::shared_ptr<const RunFunctions> functions;
};

enum class Severity { Error, Warning };

// 1-based line (counting line feeds) and column (counting characters: a valid UTF-8 sequence, or
// a stray byte).
struct DiagnosticNote {
  size_t line = 1;
  size_t column = 1;
  std::string message;
};

// One diagnostic as orvc reports it.
struct Diagnostic {
  Severity severity = Severity::Error;
  std::string code;  // a warning's name ("joined-words"); empty for an error
  size_t line = 1;
  size_t column = 1;
  std::string message;
  std::vector<DiagnosticNote> notes;
};

struct Translation {
  bool translated = false;
  std::string sqf;      // what orvc writes for the source: the translation and a final line feed
  std::string message;  // the failure's message, when it did not translate
  std::vector<Diagnostic> diagnostics;
};

// Translates `source` as orvc does, and tells what orvc would report for it.
Translation translate(std::string_view source, const CheckOptions& options);
// Hands a translation's SQF buffer back for reuse: the next translation on this thread writes
// over its pages instead of faulting in fresh ones.
void recycleSqf(std::string&& sqf);

using orv::SourceTokens;

// The tokens as a translation in `mode` reads them.
SourceTokens tokenize(std::string_view source, Mode mode);

// Translates tokens [first, last) alone, as a whole source. The SQF has no final line feed; a
// failure gives its message and no diagnostics.
Translation translateTokens(const SourceTokens& tokens, size_t first, size_t last,
                            const CheckOptions& options);

// The keywords, as the tokenizer splits them off, and the delimiters, each a token of its own.
std::span<const std::string_view> keywords();
std::string_view delimiters();

}  // namespace orv::lsp
