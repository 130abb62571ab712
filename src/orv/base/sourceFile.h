// Reading a source file whole, as bytes. A run over many files reuses one read buffer; a front
// end that translates one file maps it instead of copying it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace orv {

// Frees the memory a source was read into or mapped at.
struct UnmapSource {
  size_t size = 0;
  bool readBuffer = false;  // a read buffer (not a mapping), reusable by the next read
  void operator()(char* bytes) const;
};

// A source's bytes, read or mapped. Move-only: `text` points into memory the object owns.
struct SourceFile {
  std::string_view text;  // the bytes; empty if the file could not be opened
  int error = 0;          // errno of the failed open or read; 0 if the whole file was read

  // Whether `text` is a mapping rather than a read buffer.
  bool mapped() const { return bytes_ && !bytes_.get_deleter().readBuffer; }

  SourceFile() = default;
  SourceFile(SourceFile&& other) noexcept;
  SourceFile& operator=(SourceFile&& other) noexcept;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile() = default;

 private:
  friend SourceFile readSourceFd(int fd, SourceFile&& reuse);
  friend SourceFile readSourceFile(const char* path, SourceFile&& reuse);
  friend SourceFile mapSourceFile(const char* path, std::string_view faultReport);
  std::unique_ptr<char[], UnmapSource> bytes_;
};

// Reads `path` whole. If it cannot be opened the text is empty; a read that fails part-way keeps
// what was read. `error` says why.
SourceFile readSourceFile(const char* path);

// Reads into the buffer of `reuse` (an earlier source no longer needed) if it is large enough, so
// that a run over many files allocates, and page-faults, only for a file larger than any before.
SourceFile readSourceFile(const char* path, SourceFile&& reuse);

// The same for an open descriptor (e.g. stdin), read to EOF.
SourceFile readSourceFd(int fd);
SourceFile readSourceFd(int fd, SourceFile&& reuse);

// Like readSourceFile, but maps a regular file, sparing the copy and its page faults. If the file
// is truncated while mapped, the SIGBUS handler writes `faultReport` to stderr and exits with
// status 2. For a front end that translates one file and exits: only one mapping is guarded.
SourceFile mapSourceFile(const char* path, std::string_view faultReport);

}  // namespace orv
