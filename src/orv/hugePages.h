// Advice for the few large buffers of a run: backing them with huge pages where the system offers
// them spares most of the page faults of filling them. Only advice: nothing depends on it.
#pragma once

#include <cstddef>
#include <cstdint>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace orv {

// Asks for huge pages under the whole 2 MiB blocks inside [begin, begin + size), which should not
// have been written yet. Small buffers are left alone.
inline void adviseHugePages([[maybe_unused]] const void* begin, [[maybe_unused]] size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t{1} << 21;
  if (size < 2 * kHugePage) return;
  uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + size) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace orv
