/*
 * Compares a file with a text in 64 KiB pieces, after a size check that spares reading a file of
 * another length.
 */
#include "orvc/unchangedOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace orv::orvc {

bool holdsExactly(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<size_t>(info.st_size) == text.size();
  constexpr size_t kChunk = size_t{1} << 16;
  auto buffer = std::make_unique<char[]>(kChunk);
  size_t at = 0;
  while (same) {
    ssize_t got = ::read(fd, buffer.get(), kChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A file that shrank after fstat ends while `at` is still short of `text`.
      same = got == 0 && at == text.size();
      break;
    }
    auto size = static_cast<size_t>(got);
    // The size test comes first: a file grown since fstat would take memcmp past the end of
    // `text`.
    same = size <= text.size() - at && std::memcmp(buffer.get(), text.data() + at, size) == 0;
    at += size;
  }
  ::close(fd);
  return same;
}

}  // namespace orv::orvc
