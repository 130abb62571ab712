// orvc --format: sources rewritten in the canonical layout, in place, each through a temporary
// file like every output; --check only lists the files it would change; "-" formats standard
// input to standard output.
#pragma once

#include "orvc/commandLine.h"

namespace orv::orvc {

// Formats the inputs of `options` (files, folders, @LIST, or "-"). Status 0 when every file is
// formatted (or, with --check, would stay as it is), 1 when --check found one to change or a file
// does not translate (it is still formatted up to its failure), 2 for an input that cannot be read
// or a file that cannot be written.
int formatInputs(const Options& options);

}  // namespace orv::orvc
