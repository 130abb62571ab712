// Compiling one source file, or standard input, to standard output or to the file of -o.
#pragma once

#include "orvc/commandLine.h"
#include "orvc/runPlan.h"

namespace orv::orvc {

// Compiles `job`, the only job of a one-file or standard-input plan, and returns the exit status.
// Needs a thread with a kTranslationStack stack.
int compileSingleInput(const Options& options, const Job& job, bool fromStdin);

}  // namespace orv::orvc
