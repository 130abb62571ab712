// The temporary files that output files are written to before they are renamed into place: named
// after their process, listed while they exist so that an interrupted run can remove them, and
// recognised by a later run when the process that made them was killed before it could.
#pragma once

#include <string>

namespace orv::orvc {

// Creates a new temporary file beside `target` and lists it. Its name is
// ".NAME.orvc-HOST-PID-N" in the folder of `target`: HOST is this machine's name (up to its first
// dot), PID this process. Returns its descriptor, open for writing, and its path in `temporary`;
// or -errno.
int createTemporary(const std::string& target, std::string& temporary);

// Takes `temporary` off the list once it is renamed into place, or removes it too (`remove`).
void forgetTemporary(const std::string& temporary, bool remove);

// Removes every listed temporary file, and from then on createTemporary never returns: for a
// process that is about to end.
void removeTemporariesForGood();

// Removes the temporary files in `folder` that a process of this machine left behind when it
// ended without removing them (SIGKILL does that). Each folder is looked at once per process;
// later calls for it return at once. A file of a process that still runs, or of another machine
// (a shared folder), is left alone.
void removeStaleTemporaries(const std::string& folder);

}  // namespace orv::orvc
