#include "orvc/wholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "orv/base/output.h"
#include "orvc/report.h"
#include "orvc/temporaryFiles.h"
#include "orvc/unchangedOutput.h"

namespace orv::orvc {

namespace {

// `create()` (a descriptor or -errno), retried once after creating `target`'s folders if they are
// missing.
int createWithFolders(const std::string& target, const std::function<int()>& create) {
  int fd = create();
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (fd != -ENOENT || folder.empty()) return fd;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return -error.value();
  return create();
}

// Writes a file that does not exist yet: into an unnamed O_TMPFILE file in the folder, then linked
// in as `path`. The kernel serializes changes to one folder, and a named temporary plus rename
// changes it twice, so a whole build into one folder queues on it; this changes it once and leaves
// nothing behind if the run is killed. nullopt if that cannot be done here (no file system support,
// no /proc, or `path` appeared meanwhile): the caller then uses a named temporary file.
std::optional<WriteOutcome> writeFresh(const std::string& path, std::string_view text) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const char* folderName = folder.empty() ? "." : folder.c_str();
  int fd = createWithFolders(path, [folderName] {
    int fd = ::open(folderName, O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    return fd < 0 ? -errno : fd;
  });
  if (fd < 0) return std::nullopt;
  int error = writeAll(fd, {text});
  std::optional<WriteOutcome> outcome;
  if (error != 0) {
    outcome = WriteOutcome{error};
  } else {
    std::string name = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
      outcome = WriteOutcome{};
  }
  if (::close(fd) != 0 && outcome && outcome->error == 0) outcome = WriteOutcome{errno};
  return outcome;
}

}  // namespace

WriteOutcome writeWhole(const std::string& path, std::string_view text, OtherFiles others,
                        bool missing) {
  std::string target = path;
  struct stat info {};
  // Looking up a missing name waits on others adding to the folder: skipped if the caller knows.
  bool exists = !missing && ::stat(path.c_str(), &info) == 0;
  if (!exists && (missing || errno == ENOENT)) {
    removeStaleTemporaries(std::filesystem::path(path).parent_path().string());
    if (std::optional<WriteOutcome> written = writeFresh(path, text)) return *written;
    // The name may have been created meanwhile: then it is written like any other.
    if (missing) exists = ::stat(path.c_str(), &info) == 0;
  }
  if (exists) {
    if (S_ISDIR(info.st_mode)) return {EISDIR};
    if (!S_ISREG(info.st_mode) && others == OtherFiles::kRefuse) {
      // Opening a FIFO for writing would wait for a reader, for good.
      WriteOutcome refused;
      refused.notRegular = fileKind(info.st_mode);
      return refused;
    }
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
  int fd = createWithFolders(target, [&] { return createTemporary(target, temporary); });
  if (fd < 0) return {-fd};
  // The new file replaces the old one with its permissions (a script kept private stays so).
  if (exists) ::fchmod(fd, info.st_mode & 07777);
  int error = writeAll(fd, {text});
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  forgetTemporary(temporary, error != 0);
  return {error};
}

}  // namespace orv::orvc
