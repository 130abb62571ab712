// --watch: after a first full run, compiles again every source that changes or appears, until the
// process is interrupted.
#pragma once

#include "orvc/commandLine.h"
#include "orvc/runPlan.h"

namespace orv::orvc {

// Watches the inputs of `plan` (a file's folder, every folder of a folder input, new ones too),
// compiles every source once, and from then on each source that is written, created or moved in,
// once per burst of changes, reporting each on standard error: its failure reports, then
// "rebuilt OUT", "unchanged OUT" or "failed SOURCE"; a source that goes away is reported as
// "deleted SOURCE; kept OUT", and its output is left alone. Waits without using the processor
// between changes. Returns only when the watch cannot start (status 2); SIGINT ends it with
// status 0 (see watchSignals).
int watch(const Options& options, RunPlan& plan);

}  // namespace orv::orvc
