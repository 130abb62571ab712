// Reading a source file whole, as bytes. A run over many files reuses one read buffer; a front
// end that translates one file maps it instead of copying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace orv {

// The most bytes a source may have unless a front end says otherwise. Translating takes three to
// four bytes of memory per byte of source (the source, its token list and the SQF), more for
// sources whose SQF outgrows them; sources people write are a few hundred kilobytes. The limit
// ends an endless or mistaken input (a device, a pipe that never ends, a disk image) at once,
// before it takes the machine's memory.
inline constexpr size_t kDefaultSourceLimit = size_t{256} << 20;
// No limit but the machine's memory.
inline constexpr size_t kNoSourceLimit = SIZE_MAX;

// Frees the memory a source was read into or mapped at.
struct UnmapSource {
  size_t size = 0;
  bool readBuffer = false;  // a read buffer (not a mapping), reusable by the next read
  void operator()(char* bytes) const;
};

// A source's bytes, read or mapped. Move-only: `text` points into memory the object owns.
struct SourceFile {
  std::string_view text;  // the bytes; empty if the file could not be opened
  // errno of the failed open or read; 0 if the whole file was read. EFBIG: the source is larger
  // than the limit it was read with, and `text` is empty.
  int error = 0;

  // Whether `text` is a mapping rather than a read buffer.
  bool mapped() const { return bytes_ && !bytes_.get_deleter().readBuffer; }

  SourceFile() = default;
  SourceFile(SourceFile&& other) noexcept;
  SourceFile& operator=(SourceFile&& other) noexcept;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile() = default;

 private:
  friend SourceFile readSourceFd(int fd, SourceFile&& reuse, size_t limit);
  friend SourceFile readSourceFile(const char* path, SourceFile&& reuse, size_t limit);
  friend SourceFile mapSourceFile(const char* path, std::string_view faultReport, size_t limit);
  std::unique_ptr<char[], UnmapSource> bytes_;
};

// Reads `path` whole. If it cannot be opened the text is empty; a read that fails part-way keeps
// what was read. `error` says why. A source larger than `limit` bytes is read no further than one
// byte past it (a regular file not at all) and fails with EFBIG. Memory that cannot be had, also
// a stream that would outgrow the memory the machine has free, throws std::bad_alloc.
SourceFile readSourceFile(const char* path, size_t limit = kDefaultSourceLimit);

// Reads into the buffer of `reuse` (an earlier source no longer needed) if it is large enough, so
// that a run over many files allocates, and page-faults, only for a file larger than any before.
SourceFile readSourceFile(const char* path, SourceFile&& reuse, size_t limit = kDefaultSourceLimit);

// The same for an open descriptor (e.g. stdin), read to EOF.
SourceFile readSourceFd(int fd, size_t limit = kDefaultSourceLimit);
SourceFile readSourceFd(int fd, SourceFile&& reuse, size_t limit = kDefaultSourceLimit);

// Like readSourceFile, but maps a regular file, sparing the copy and its page faults. If the file
// is truncated while mapped, the SIGBUS handler writes `faultReport` to stderr and exits with
// status 2. For a front end that translates one file and exits: only one mapping is guarded.
SourceFile mapSourceFile(const char* path, std::string_view faultReport,
                         size_t limit = kDefaultSourceLimit);

}  // namespace orv
