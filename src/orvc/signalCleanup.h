// Ending a run on SIGINT, SIGTERM or SIGHUP only once its temporary files are removed.
#pragma once

namespace orv::orvc {

// Blocks the three signals in every thread and starts one thread that waits for them; when one
// comes, it removes the temporary files and ends the process by that signal, or, for SIGINT when
// `interruptIsTheEnd` (a watch, which runs until it is interrupted), with status 0. Call before
// any other thread starts, so that they all inherit the mask.
void watchSignals(bool interruptIsTheEnd);

}  // namespace orv::orvc
