// Temporary files that outputs are written to before being renamed into place: named after their
// process, tracked while they exist so an interrupted run can remove them, and recognised by a
// later run when their process was killed before it could.
#pragma once

#include <string>

namespace orv::orvc {

// Creates and tracks a new temporary file beside `target`, named ".NAME.orvc-HOST-PID-N" (HOST:
// this machine's name up to its first dot; PID: this process). Returns its descriptor, open for
// writing, with its path in `temporary`; or -errno.
int createTemporary(const std::string& target, std::string& temporary);

// Untracks `temporary` once it is renamed into place, or also deletes it (`remove`).
void forgetTemporary(const std::string& temporary, bool remove);

// Before exit: deletes every tracked temporary file; createTemporary then never returns.
void removeTemporariesForGood();

// Deletes the temporary files in `folder` left by processes of this machine that died without
// cleaning up (SIGKILL). Each folder is scanned once per process; later calls for it return at
// once. Files of a live process, or of another machine (a shared folder), are left alone.
void removeStaleTemporaries(const std::string& folder);

}  // namespace orv::orvc
