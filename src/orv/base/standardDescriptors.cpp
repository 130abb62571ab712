#include "orv/base/standardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orv {

namespace {

bool closedAtStart[3] = {false, false, false};

// A descriptor open the other way from `fd`'s use: on /dev/null, or else one end of a pipe.
int placeholder(int fd) {
  int opened = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
  if (opened >= 0) return opened;
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[fd == 0 ? 0 : 1]);
  return ends[fd == 0 ? 1 : 0];
}

}  // namespace

void openStandardDescriptors() {
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    closedAtStart[fd] = true;
    // The lowest free descriptor is `fd` itself, since those below it are open by now.
    int opened = placeholder(fd);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool wasClosedAtStart(int fd) {
  return fd >= 0 && fd < 3 && closedAtStart[fd];
}

}  // namespace orv
