// Prefaulting: touching the pages that a writer on another thread is about to fill, so that the
// writer does not stop at a page fault on each new page.
#pragma once

#include <cstddef>

namespace orv {

// Prefaults one buffer ahead of its writer, a step at a time, from a thread with time to spare.
// Never changes the buffer's contents.
class PagesAhead {
 public:
  // Prefaults at most kStep bytes past `writerAt` in the `capacity`-byte `buffer`: up to kDistance
  // ahead, or writerAt / 8 + kStep if less, plus `further`. Returns whether there was work; false
  // for good once the system does not support it.
  bool advance(const void* buffer, size_t capacity, size_t writerAt, size_t further = 0);

  static constexpr size_t kStep = 64 << 10;
  static constexpr size_t kDistance = 1 << 20;

 private:
  size_t present_ = 0;  // bytes from the buffer's start known to be faulted in
  bool unsupported_ = false;
};

// Asks for 2 MiB huge pages in a new buffer about to be filled: one fault per 2 MiB, and fewer
// pages to free at exit. Only from kLargePagesFrom bytes (long sources): in a shorter buffer the
// partly filled last huge page wastes too much memory. A hint, ignored where unsupported.
inline constexpr size_t kLargePagesFrom = size_t{64} << 20;
void preferLargePages(void* buffer, size_t bytes);

}  // namespace orv
