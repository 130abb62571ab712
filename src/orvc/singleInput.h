// Compiling one source file, or standard input, to standard output or to the file of -o.
#pragma once

#include "orvc/commandLine.h"

namespace orv::orvc {

// Compiles options.input (a file, or "-" for standard input) and returns the exit status. Run it
// on a thread with a stack of kTranslationStack.
int compileSingleInput(const Options& options);

}  // namespace orv::orvc
