#include "orv/threads/followedFeed.h"

#include <chrono>
#include <limits>
#include <thread>

namespace orv {

namespace {

// A follower that has caught up polls again after a while instead of being woken: a wake-up would
// cost the translator a system call per batch.
constexpr auto kLookAgainAfter = std::chrono::microseconds(50);
constexpr int kYieldsBeforeSleeping = 8;

}  // namespace

size_t FollowedFeed::waitForTokens(size_t known) {
  size_t count = tokenizer_.waitForTokens(known);
  // The tokenizer returns no more than `known` only once the list is complete.
  told_.store(uint64_t{count} << 1 | uint64_t{count <= known}, std::memory_order_release);
  return count;
}

void FollowedFeed::end() {
  size_t count = tokenizer_.waitForTokens(std::numeric_limits<size_t>::max() >> 1);
  told_.store(uint64_t{count} << 1 | 1, std::memory_order_release);
}

size_t FollowedFeed::Follower::waitForTokens(size_t known) {
  for (int looks = 0;; ++looks) {
    uint64_t told = told_.load(std::memory_order_acquire);
    auto count = static_cast<size_t>(told >> 1);
    if (count > known || (told & 1) != 0) return count;
    if (looks < kYieldsBeforeSleeping) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(kLookAgainAfter);
    }
  }
}

}  // namespace orv
