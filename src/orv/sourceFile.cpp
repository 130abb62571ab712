#include "orv/sourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orv {

SourceFile readSourceFd(int fd) {
  SourceFile file;
  struct stat info {};
  size_t expected = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<size_t>(info.st_size);
  }
  // One byte more than the size we know of, so that the end of the file is seen by a short read
  // rather than by a second pass; a file that grows meanwhile is read on.
  size_t capacity = expected + 1 < 65536 ? 65536 : expected + 1;
  size_t used = 0;
  file.text.resize(capacity);
  for (;;) {
    if (used == capacity) {
      capacity *= 2;
      file.text.resize(capacity);
    }
    ssize_t got = ::read(fd, file.text.data() + used, capacity - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      file.error = errno;
      break;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  file.text.resize(used);
  return file;
}

SourceFile readSourceFile(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SourceFile{{}, errno};
  SourceFile file = readSourceFd(fd);
  ::close(fd);
  return file;
}

}  // namespace orv
