// Telling whether two paths name one file: by device and inode, or by where they lead once every
// link on the way is resolved.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace orv::orvc {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The file that `path` leads to (links followed); nothing when there is none.
std::optional<FileIdentity> identifyFile(const std::string& path);

// The files that `paths` lead to, looked up side by side on up to `threads` threads: a run checks
// thousands of sources and outputs before it writes anything, and the lookups wait on the disk
// and the kernel rather than on each other.
std::vector<std::optional<FileIdentity>> identifyFiles(const std::vector<const std::string*>& paths,
                                                       size_t threads);

// The same for an open descriptor.
std::optional<FileIdentity> identifyDescriptor(int fd);

// `path` as an absolute path with every link and "." or ".." resolved as far as the path exists:
// two paths that lead to one place have the same resolved path, whether the place exists or not.
std::string resolvedPath(const std::string& path);

}  // namespace orv::orvc
