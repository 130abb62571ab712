#include "orv/base/prefault.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orv {

namespace {
constexpr uintptr_t kPage = 4096;
}  // namespace

bool PagesAhead::advance([[maybe_unused]] const void* buffer, size_t capacity, size_t writerAt,
                         size_t further) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (unsupported_) return false;
  size_t from = std::max(present_, writerAt);
  // Stay close to a writer that is still near the start: the buffer may end soon, and pages
  // prefaulted past its end only add memory.
  size_t distance = std::min(kDistance, writerAt / 8 + kStep) + further;
  size_t to = std::min({capacity, writerAt + distance, from + kStep});
  auto begin = reinterpret_cast<uintptr_t>(buffer);
  // Whole pages only: the first and last may hold other data.
  uintptr_t first = (begin + from + kPage - 1) & ~(kPage - 1);
  uintptr_t last = (begin + to) & ~(kPage - 1);
  if (last <= first) return false;
  if (madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) != 0) {
    unsupported_ = true;
    return false;
  }
  present_ = last - begin;
  return true;
#else
  (void)further;
  unsupported_ = true;
  return false;
#endif
}

void preferLargePages([[maybe_unused]] void* buffer, [[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  auto begin = reinterpret_cast<uintptr_t>(buffer);
  uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
  if (bytes >= kLargePagesFrom && last > first)
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace orv
