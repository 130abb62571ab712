// Reading a source file whole, as bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// The bytes of a source. A regular file is mapped rather than copied: that spares a copy and the
// fresh pages it fills, a tenth of the run on big files. Other files (pipes, terminals, files the
// system cannot map) are read into memory. Move-only, since `text` may point into the object.
struct SourceFile {
  std::string_view text;  // the bytes read; empty when the file could not be opened
  int error = 0;          // errno of the open or read that failed, 0 when the whole file was read

  SourceFile() = default;
  SourceFile(SourceFile&& other) noexcept;
  SourceFile& operator=(SourceFile&& other) noexcept;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();

 private:
  friend SourceFile readSourceFd(int fd);
  void release();

  std::string bytes_;        // what was read, when the file is not mapped
  void* mapping_ = nullptr;  // the mapped file, when it is
  size_t mappingSize_ = 0;
};

// Reads `path` whole. A file that cannot be opened gives an empty text; a read that fails part-way
// keeps the bytes read before it. Either way `error` says why.
SourceFile readSourceFile(const char* path);

// The same for an open descriptor (standard input, for instance), read to its end.
SourceFile readSourceFd(int fd);

}  // namespace orv
