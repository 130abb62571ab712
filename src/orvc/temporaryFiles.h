// The temporary files that output files are written to before they are renamed into place,
// listed while they exist so that an interrupted run can remove them.
#pragma once

#include <string>

namespace orv::orvc {

// Creates a new temporary file beside `target` (".NAME.orvc-PID-N" in its folder) and lists it.
// Returns its descriptor, open for writing, and its path in `temporary`; or -errno.
int createTemporary(const std::string& target, std::string& temporary);

// Takes `temporary` off the list once it is renamed into place, or removes it too (`remove`).
void forgetTemporary(const std::string& temporary, bool remove);

// Removes every listed temporary file, and from then on createTemporary never returns: for a
// process that is about to end.
void removeTemporariesForGood();

}  // namespace orv::orvc
