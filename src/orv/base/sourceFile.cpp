#include "orv/base/sourceFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace orv {

SourceFile::SourceFile(SourceFile&& other) noexcept
    : text(std::exchange(other.text, {})), error(other.error), bytes_(std::move(other.bytes_)) {}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
  text = std::exchange(other.text, {});
  error = other.error;
  bytes_ = std::move(other.bytes_);
  return *this;
}

namespace {

// The guarded mapping, and the message for a SIGBUS inside it.
std::atomic<const char*> guardedBegin{nullptr};
std::atomic<size_t> guardedSize{0};
char faultReportText[512];
size_t faultReportSize = 0;

void onBusError(int signal, siginfo_t* info, void*) {
  const char* address = static_cast<const char*>(info->si_addr);
  const char* begin = guardedBegin.load();
  if (begin && address >= begin && address < begin + guardedSize.load()) {
    for (size_t written = 0; written < faultReportSize;) {
      ssize_t n = ::write(2, faultReportText + written, faultReportSize - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    ::_exit(2);
  }
  // Outside the mapping: a real fault, re-raised with the default action.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void UnmapSource::operator()(char* bytes) const {
  if (guardedBegin.load() == bytes) guardedBegin.store(nullptr);
  ::munmap(bytes, size);
}

namespace {

// An anonymous mapping of `size` bytes, prefaulted (MAP_POPULATE) from 1 MiB so that reading into
// it takes no page fault per page.
std::unique_ptr<char[], UnmapSource> allocate(size_t size) {
  constexpr size_t kPopulateFrom = 1 << 20;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | (size >= kPopulateFrom ? MAP_POPULATE : 0);
  void* bytes = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (bytes == MAP_FAILED) throw std::bad_alloc();
  return std::unique_ptr<char[], UnmapSource>(static_cast<char*>(bytes), UnmapSource{size, true});
}

// Bytes of memory the machine can give now without swapping: the kernel's estimate, or the free
// memory and buffers where it gives none.
size_t availableMemory() {
  if (std::FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, meminfo)) {
      found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    }
    std::fclose(meminfo);
    if (found) return static_cast<size_t>(kib) << 10;
  }
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return SIZE_MAX;
  return static_cast<size_t>(info.freeram + info.bufferram) * info.mem_unit;
}

// A read buffer grows by doubling; from this size on it grows only into memory the machine has
// free, so that an endless input ends as out of memory rather than with the whole machine.
constexpr size_t kLookBeforeGrowingFrom = size_t{1} << 30;

}  // namespace

SourceFile readSourceFd(int fd, size_t limit) {
  return readSourceFd(fd, SourceFile(), limit);
}

SourceFile readSourceFd(int fd, SourceFile&& reuse, size_t limit) {
  SourceFile file;
  struct stat info {};
  size_t expected = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<size_t>(info.st_size);
  }
  std::unique_ptr<char[], UnmapSource> bytes = std::move(reuse.bytes_);
  reuse.text = {};
  if (expected > limit) {
    file.error = EFBIG;
    file.bytes_ = std::move(bytes);
    return file;
  }
  // One byte over the known size, so that reaching EOF never fills the buffer and makes it grow; a
  // file that grows meanwhile is still read to its end. A stream is read to one byte past the limit
  // at most, which tells that it is larger.
  const size_t most = limit == kNoSourceLimit ? limit : limit + 1;
  size_t wanted = std::min(std::max<size_t>(expected + 1, 65536), most);
  if (!bytes || !bytes.get_deleter().readBuffer || bytes.get_deleter().size < wanted) {
    bytes.reset();
    bytes = allocate(wanted);
  }
  size_t capacity = bytes.get_deleter().size;
  size_t used = 0;
  for (;;) {
    if (used == capacity) {
      size_t larger = capacity > most / 2 ? most : capacity * 2;
      if (larger >= kLookBeforeGrowingFrom && larger + capacity > availableMemory()) {
        throw std::bad_alloc();
      }
      auto grown = allocate(larger);
      std::memcpy(grown.get(), bytes.get(), used);
      bytes = std::move(grown);
      capacity = larger;
    }
    ssize_t got = ::read(fd, bytes.get() + used, std::min(capacity, most) - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      file.error = errno;
      break;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
    if (used > limit) {
      file.error = EFBIG;
      file.bytes_ = std::move(bytes);
      return file;
    }
  }
  file.bytes_ = std::move(bytes);
  file.text = std::string_view(file.bytes_.get(), used);
  return file;
}

SourceFile mapSourceFile(const char* path, std::string_view faultReport, size_t limit) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SourceFile file;
    file.error = errno;
    return file;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<size_t>(info.st_size) <= limit) {
    auto size = static_cast<size_t>(info.st_size);
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping != MAP_FAILED) {
      ::close(fd);
      faultReportSize = std::min(faultReport.size(), sizeof faultReportText);
      std::memcpy(faultReportText, faultReport.data(), faultReportSize);
      guardedSize.store(size);
      guardedBegin.store(static_cast<const char*>(mapping));
      struct sigaction action {};
      action.sa_sigaction = onBusError;
      action.sa_flags = SA_SIGINFO;
      sigemptyset(&action.sa_mask);
      ::sigaction(SIGBUS, &action, nullptr);
      SourceFile file;
      file.bytes_ = std::unique_ptr<char[], UnmapSource>(static_cast<char*>(mapping), {size});
      file.text = std::string_view(file.bytes_.get(), size);
      return file;
    }
  }
  SourceFile file = readSourceFd(fd, limit);
  ::close(fd);
  return file;
}

SourceFile readSourceFile(const char* path, size_t limit) {
  return readSourceFile(path, SourceFile(), limit);
}

SourceFile readSourceFile(const char* path, SourceFile&& reuse, size_t limit) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Pass the buffer on unused, for the next file.
    SourceFile file;
    file.error = errno;
    file.bytes_ = std::move(reuse.bytes_);
    reuse.text = {};
    return file;
  }
  SourceFile file = readSourceFd(fd, std::move(reuse), limit);
  ::close(fd);
  return file;
}

}  // namespace orv
