// Descriptors 0, 1 and 2 made sure open before a program opens anything else: a descriptor left
// closed by the caller would be the next file opened, and reports for standard error would go
// into an output.
#pragma once

namespace orv {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, the wrong way round (standard
// input for writing, the outputs for reading), so that using it still fails with EBADF as a closed
// descriptor does. Call first in main.
void openStandardDescriptors();

// Whether descriptor `fd` (0, 1 or 2) was closed when openStandardDescriptors ran.
bool wasClosedAtStart(int fd);

}  // namespace orv
