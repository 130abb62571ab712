#include "orvc/sameFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace orv::orvc {

namespace {

std::optional<FileIdentity> identity(int result, const struct stat& info) {
  if (result != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

}  // namespace

std::optional<FileIdentity> identifyFile(const std::string& path) {
  struct stat info {};
  return identity(::stat(path.c_str(), &info), info);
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
  return (error ? absolute.lexically_normal() : resolved).string();
}

}  // namespace orv::orvc
