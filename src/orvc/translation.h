// One source to the text orvc writes: its SQF or failure report, and its warnings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
  // Engine SQF of a run of several inputs, once translated: the functions the source defines, and
  // (if asked for) the names it calls without defining them.
  std::vector<FunctionDefinition> functions;
  std::vector<std::string> outsideCalls;
};

// Translates `source`, read from `path`, writing its listings to `listings`. A failed translation
// (also by a warning -Werror makes an error) is returned, so the run goes on with the next file. An
// unwritable listing is the run's trouble, not the source's: its Failure is thrown (a folder run
// buffers listings in memory, which cannot fail).
Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings);
// The same for a folder-run worker: reuses `memory` across files, and indents on one thread,
// leaving the other cores to the other workers. Engine SQF calls the run's `functions`, and notes
// the source's own (and with `outsideCalls`, the names it calls without defining them).
Translation translate(std::string_view path, const SourceFile& source, const Options& options,
                      Output& listings, CompileMemory& memory, const RunFunctions* functions,
                      bool outsideCalls);

}  // namespace orv::orvc
