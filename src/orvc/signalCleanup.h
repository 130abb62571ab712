// Ending a run on SIGINT, SIGTERM or SIGHUP only after its temporary files are removed.
#pragma once

namespace orv::orvc {

// Blocks the three signals and starts a thread that sigwaits for them; on one it removes the
// temporary files and re-raises it, or, for SIGINT with `interruptIsTheEnd` (a watch runs until
// interrupted), exits with status 0. Call before any other thread starts, so all inherit the mask.
void watchSignals(bool interruptIsTheEnd);

}  // namespace orv::orvc
