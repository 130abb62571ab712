#include "orvc/wholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "orv/output.h"
#include "orvc/temporaryFiles.h"
#include "orvc/unchangedOutput.h"

namespace orv::orvc {

namespace {

// A temporary file beside `target`, making its folder when that is what is missing.
int createBeside(const std::string& target, std::string& temporary) {
  int fd = createTemporary(target, temporary);
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (fd != -ENOENT || folder.empty()) return fd;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return -error.value();
  return createTemporary(target, temporary);
}

}  // namespace

WriteOutcome writeWhole(const std::string& path, std::string_view text) {
  std::string target = path;
  struct stat info {};
  bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists) {
    if (S_ISDIR(info.st_mode)) return {EISDIR};
    if (!S_ISREG(info.st_mode)) {
      int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd < 0) return {errno};
      int error = writeAll(fd, {text});
      if (::close(fd) != 0 && error == 0) error = errno;
      return {error};
    }
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved)) target = resolved;
    }
  }
  removeStaleTemporaries(std::filesystem::path(target).parent_path().string());
  if (exists && static_cast<size_t>(info.st_size) == text.size() && holdsExactly(target, text))
    return {0, true};
  std::string temporary;
  int fd = createBeside(target, temporary);
  if (fd < 0) return {-fd};
  int error = writeAll(fd, {text});
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  forgetTemporary(temporary, error != 0);
  return {error};
}

}  // namespace orv::orvc
