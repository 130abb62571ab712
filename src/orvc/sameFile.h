// Whether two paths name one file: same device and inode, or same resolved path (symlinks
// followed).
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

// The file that `path` leads to (symlinks followed); nullopt if none.
std::optional<FileIdentity> identifyFile(const std::string& path);

// identifyFile for each of `paths`, in parallel on up to `threads` threads: a run checks thousands
// of sources and outputs before writing anything, and the lookups wait on the disk and the kernel,
// not on each other.
std::vector<std::optional<FileIdentity>> identifyFiles(const std::vector<const std::string*>& paths,
                                                       size_t threads);

// The same for an open descriptor.
std::optional<FileIdentity> identifyDescriptor(int fd);

// `path` made absolute, with symlinks, "." and ".." resolved as far as it exists: two paths to one
// place get the same resolved path, whether or not the place exists.
std::string resolvedPath(const std::string& path);

}  // namespace orv::orvc
