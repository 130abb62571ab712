// One source to the text orvc writes: its SQF or failure report, and its warnings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orv/compile.h"
#include "orvc/commandLine.h"

namespace orv::orvc {

struct Translation {
  bool translated = false;
  std::string text;     // the SQF with its final newline, or the failure report
  std::string warning;  // the warnings for stderr, written before a failure report
  size_t warnings = 0;  // how many diagnostics in `warning` are warnings, not errors
  // Translated in a run of several inputs: the source's functions, the names it calls without
  // defining them, and its SQF waiting for the run's functions (finishTranslation writes `text`).
  Compilation waiting;
};

// Translates `source`, read from `path`, writing its listings to `listings`. A failed translation
// (also by a warning -Werror makes an error) is returned, so the run goes on with the next file. An
// unwritable listing is the run's trouble, not the source's: its Failure is thrown (a folder run
// buffers listings in memory, which cannot fail).
Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings);
// The same for a folder-run worker: reuses `memory` across files, and indents on one thread,
// leaving the other cores to the other workers. With `functions`, the run's functions are known
// and the SQF is written at once; without, engine SQF waits for them, kept in `held`.
Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings, CompileMemory& memory,
                      const RunFunctions* functions = nullptr, HeldMemory* held = nullptr);
// Whether `translation` waits for the run's functions.
bool waitsForFunctions(const Translation& translation);
// Writes the SQF of a translation that waited, with the functions of every input of the run.
void finishTranslation(Translation& translation, const RunFunctions& functions);

}  // namespace orv::orvc
