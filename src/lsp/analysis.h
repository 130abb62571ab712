// The language server's one door to the orv library: translating a source (whole, or a run of its
// tokens) with the diagnostics orvc would report for it, and its tokens with where they stand.
// Everything else in the server works on the plain values below, so that a change in the library's
// interfaces stays inside analysis.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orv/sourceTokens.h"

namespace orv::lsp {

// Which SQF a translation writes: engine SQF, the form orvc writes by default, or the literal
// form that orv prints (orvc --literal).
enum class Mode { Engine, Literal };

struct CheckOptions {
  Mode mode = Mode::Engine;
  // orvc's warning options as written on its command line: "-Wno-joined-words", "-Werror", "-w".
  std::vector<std::string> warningOptions;
};

enum class Severity { Error, Warning };

// Lines are 1-based and count line feeds; columns are 1-based and count characters: a well-formed
// UTF-8 sequence is one character, and so is every byte outside one.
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
// Gives back the SQF of a translation made on this thread once it is no longer needed, so that
// the next translation on the thread writes over its memory instead of taking fresh pages.
void recycleSqf(std::string&& sqf);

using orv::SourceTokens;

// The tokens as a translation in `mode` reads them.
SourceTokens tokenize(std::string_view source, Mode mode);

// Translates tokens [first, last) of `tokens` alone, as the whole of a source. The SQF carries no
// final line feed; a failure gives its message and no diagnostics.
Translation translateTokens(const SourceTokens& tokens, size_t first, size_t last,
                            const CheckOptions& options);

// The keywords of the language, as the tokenizer splits them off, and the delimiters, each a
// token of its own.
std::span<const std::string_view> keywords();
std::string_view delimiters();

}  // namespace orv::lsp
