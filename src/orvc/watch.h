// --watch: after a full first run, recompiles each changed or new source until interrupted.
#pragma once

#include "orvc/commandLine.h"
#include "orvc/runPlan.h"

namespace orv::orvc {

// Watches `plan`'s inputs (a file's folder; every folder of a folder input, new ones too), compiles
// every source, then each one written, created or moved in, once per burst of events. Reports on
// stderr: failure reports, then "rebuilt OUT", "unchanged OUT" or "failed SOURCE"; a source that
// goes away gives "deleted SOURCE; kept OUT" and keeps its output. Sleeps in poll between changes.
// Returns only if the watch cannot start (status 2); SIGINT exits with status 0 (see watchSignals).
int watch(const Options& options, RunPlan& plan);

}  // namespace orv::orvc
