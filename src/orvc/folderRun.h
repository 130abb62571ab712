// Compiling a folder of sources into a folder of .sqf files, on several threads.
#pragma once

#include "orvc/commandLine.h"

namespace orv::orvc {

// Compiles every source below the folder options.input into the folder of -o (or beside each
// source), reports each failure in the order of the files, ends with the line "N files compiled,
// M failed", and returns the exit status.
int compileFolder(const Options& options);

}  // namespace orv::orvc
