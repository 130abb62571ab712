/*
 * Turns stat results into device and inode pairs, for one path, an open descriptor, or many paths
 * looked up by threads that share an atomic counter, and resolves names for places that may not
 * exist yet. The lookups end in one helper, so a failed stat gives nullopt, not an error code.
 */
#include "orvc/sameFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "orv/threads/threadGroup.h"

namespace orv::orvc {

namespace {

// A stat thread needs little stack.
constexpr size_t kLookupStack = 256 * 1024;

std::optional<FileIdentity> identity(int result, const struct stat& info) {
  if (result != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

}  // namespace

std::optional<FileIdentity> identifyFile(const std::string& path) {
  struct stat info {};
  return identity(::stat(path.c_str(), &info), info);
}

std::vector<std::optional<FileIdentity>> identifyFiles(const std::vector<const std::string*>& paths,
                                                       size_t threads) {
  // Sized up front: each thread writes only the slots it claimed, so results need no lock and keep
  // the order of `paths`.
  std::vector<std::optional<FileIdentity>> identities(paths.size());
  // Claimed in chunks, so threads seldom contend on the counter or share cache lines.
  constexpr size_t kRun = 64;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t first; (first = next.fetch_add(kRun)) < paths.size();) {
      for (size_t i = first; i < std::min(first + kRun, paths.size()); ++i)
        identities[i] = identifyFile(*paths[i]);
    }
  };
  // Rounded up: 130 paths make 3 chunks, so 3 threads at most; up to 64 paths stay on the calling
  // thread.
  size_t useful = (paths.size() + kRun - 1) / kRun;
  if (threads <= 1 || useful <= 1) {
    work();
  } else {
    orv::runOnThreads(std::min(threads, useful), kLookupStack, work);
  }
  return identities;
}

std::optional<FileIdentity> identifyDescriptor(int fd) {
  struct stat info {};
  return identity(::fstat(fd, &info), info);
}

std::string resolvedPath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  // If links cannot be resolved, as in a symlink loop, "." and ".." are still folded by text
  // alone.
  return (error ? absolute.lexically_normal() : resolved).string();
}

}  // namespace orv::orvc
