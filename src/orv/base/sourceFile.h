// Reading a source file whole, as bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace orv {

// Releases the memory that a source was read into or mapped at.
struct UnmapSource {
  size_t size = 0;
  bool readBuffer = false;  // memory a file was read into, which the next read may reuse
  void operator()(char* bytes) const;
};

// The bytes of a source, read into memory or mapped. Move-only, since `text` points into memory
// the object owns.
struct SourceFile {
  std::string_view text;  // the bytes read; empty when the file could not be opened
  int error = 0;          // errno of the open or read that failed, 0 when the whole file was read

  // Whether the text is a mapped file rather than memory it was read into.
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

// Reads `path` whole. A file that cannot be opened gives an empty text; a read that fails part-way
// keeps the bytes read before it. Either way `error` says why.
SourceFile readSourceFile(const char* path);

// Like readSourceFile, but reads into the memory of `reuse`, a source read before and no longer
// needed, when it is large enough. A run over many files then takes fresh memory, and the page
// faults and address-space changes that come with it, only for a file larger than any before.
SourceFile readSourceFile(const char* path, SourceFile&& reuse);

// The same for an open descriptor (standard input, for instance), read to its end.
SourceFile readSourceFd(int fd);
SourceFile readSourceFd(int fd, SourceFile&& reuse);

// Like readSourceFile, but a regular file is mapped instead of copied, which spares a copy and the
// fresh pages it would fill. A mapped file that shrinks while it is in use (another program
// truncates it) can no longer be read: the process then writes `faultReport` to standard error
// and ends with status 2, instead of dying of SIGBUS. Meant for a front end that translates one
// file and ends; one mapping at a time is guarded.
SourceFile mapSourceFile(const char* path, std::string_view faultReport);

}  // namespace orv
