// Compiling one source file, or standard input, to standard output or to the file of -o.
#pragma once

#include "orvc/commandLine.h"
#include "orvc/runPlan.h"

namespace orv::orvc {

// Compiles `job`, the one job of a plan of one file or of standard input, and returns the exit
// status. Run it on a thread with a stack of kTranslationStack.
int compileSingleInput(const Options& options, const Job& job, bool fromStdin);

}  // namespace orv::orvc
