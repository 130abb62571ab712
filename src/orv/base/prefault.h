// Bringing in the pages that a writer on another thread is about to fill, so that it does not stop
// at each fresh page for the kernel to find and clear one.
#pragma once

#include <cstddef>

namespace orv {

// Keeps the pages of one buffer present ahead of where its writer is, a step at a time, for a
// thread that has time to spare. It never changes what the buffer holds.
class PagesAhead {
 public:
  // Brings in at most kStep bytes of pages past `writerAt`, in a buffer of `capacity` bytes at
  // `buffer`, up to kDistance ahead of it, or an eighth of `writerAt` (and a step) when that is
  // less, and `further` bytes beyond that. Returns whether there was anything to do; false for
  // good once the system cannot.
  bool advance(const void* buffer, size_t capacity, size_t writerAt, size_t further = 0);

  static constexpr size_t kStep = 64 << 10;
  static constexpr size_t kDistance = 1 << 20;

 private:
  size_t present_ = 0;  // bytes from the start of the buffer that are known to be present
  bool unsupported_ = false;
};

// Asks that the whole large pages inside `bytes` bytes at `buffer`, a fresh buffer that is about to
// be filled, be backed by large pages when they are first written: one fault then brings in 2 MiB
// instead of 4 KiB, and the run ends sooner for having fewer pages to let go of. Only for a buffer
// of at least kLargePagesFrom bytes, which is reserved for a long source: in a shorter one the
// large page at the end of what is filled would add too much to the memory the run takes. A hint;
// nothing happens where the system does not take it.
inline constexpr size_t kLargePagesFrom = size_t{64} << 20;
void preferLargePages(void* buffer, size_t bytes);

}  // namespace orv
