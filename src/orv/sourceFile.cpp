#include "orv/sourceFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace orv {

SourceFile::SourceFile(SourceFile&& other) noexcept {
  *this = std::move(other);
}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
  if (this == &other) return *this;
  release();
  error = other.error;
  mapping_ = std::exchange(other.mapping_, nullptr);
  mappingSize_ = std::exchange(other.mappingSize_, 0);
  bytes_ = std::move(other.bytes_);
  // A short text moves inside the string object itself, so the view is made anew.
  text = mapping_ ? other.text : std::string_view(bytes_);
  other.text = {};
  other.bytes_.clear();
  return *this;
}

SourceFile::~SourceFile() {
  release();
}

void SourceFile::release() {
  if (mapping_) ::munmap(mapping_, mappingSize_);
  mapping_ = nullptr;
  mappingSize_ = 0;
  text = {};
}

SourceFile readSourceFd(int fd) {
  SourceFile file;
  struct stat info {};
  size_t expected = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<size_t>(info.st_size);
    void* mapping = ::mmap(nullptr, expected, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping != MAP_FAILED) {
      file.mapping_ = mapping;
      file.mappingSize_ = expected;
      file.text = std::string_view(static_cast<const char*>(mapping), expected);
      return file;
    }
  }
  // One byte more than the size we know of, so that the end of the file is seen by a short read
  // rather than by a second pass; a file that grows meanwhile is read on.
  size_t capacity = expected + 1 < 65536 ? 65536 : expected + 1;
  size_t used = 0;
  std::string& bytes = file.bytes_;
  bytes.resize(capacity);
  for (;;) {
    if (used == capacity) {
      capacity *= 2;
      bytes.resize(capacity);
    }
    ssize_t got = ::read(fd, bytes.data() + used, capacity - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      file.error = errno;
      break;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  bytes.resize(used);
  file.text = bytes;
  return file;
}

SourceFile readSourceFile(const char* path) {
  SourceFile file;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  file = readSourceFd(fd);
  ::close(fd);
  return file;
}

}  // namespace orv
