// Ending a run on SIGINT, SIGTERM or SIGHUP only once its temporary files are removed.
#pragma once

namespace orv::orvc {

// Blocks the three signals in every thread and starts one thread that waits for them; when one
// comes, it removes the temporary files and ends the process by that signal. Call before any other
// thread starts, so that they all inherit the mask.
void watchSignals();

}  // namespace orv::orvc
