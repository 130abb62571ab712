/*
 * Sends the pieces of one call through writev, resuming after partial writes until none is left.
 * writeAll hands back errno, which FdOutput turns into a Failure; StringOutput just appends.
 */
#include "orv/base/output.h"

#include <poll.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "orv/base/failure.h"

namespace orv {

int writeAll(int fd, std::initializer_list<std::string_view> pieces) {
  std::vector<iovec> iov;
  iov.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    // Empty pieces are left out, so a call with nothing to write returns 0 without a system call.
    if (!piece.empty()) iov.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  size_t first = 0;
  while (first < iov.size()) {
    ssize_t written = ::writev(fd, iov.data() + first, static_cast<int>(iov.size() - first));
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Non-blocking descriptor: wait until writable rather than drop bytes.
        pollfd waitFor{fd, POLLOUT, 0};
        ::poll(&waitFor, 1, -1);
        continue;
      }
      return errno;
    }
    // With pieces of 5 and 7 bytes and 8 written, the first is passed over and 3 remain, so the
    // second resumes at its offset 3 with 4 bytes to go.
    auto left = static_cast<size_t>(written);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (left > 0) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return 0;
}

void FdOutput::write(std::initializer_list<std::string_view> pieces) {
  if (int error = writeAll(fd_, pieces)) {
    throw Failure(FailureKind::WriteFailed, "Cannot write " + name_ + ": " + std::strerror(error));
  }
}

void StringOutput::write(std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) text.append(piece);
}

}  // namespace orv
