// A second reader of a token list the tokenizer is still filling: the warnings' token scan, which
// runs alongside the translator. The tokenizer's wait serves one reader (it prefaults while it
// waits), so the second reader never calls it: it reads only up to the count last returned to the
// translator.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "orv/tokenList.h"

namespace orv {

class FollowedFeed final : public TokenFeed {
 public:
  // `tokenizer`: the list's original feed, which the translator now calls through this one.
  explicit FollowedFeed(TokenFeed& tokenizer) : tokenizer_(tokenizer) {}
  // The translator's wait, forwarded to the tokenizer; the answer is published for the follower.
  size_t waitForTokens(size_t known) override;
  // Once the translator stops reading, however it ended: waits for the tokenizer to finish and
  // lets the follower read every token.
  void end();
  // The feed for the second reader.
  TokenFeed& follower() { return follower_; }

 private:
  class Follower final : public TokenFeed {
   public:
    explicit Follower(const std::atomic<uint64_t>& told) : told_(told) {}
    size_t waitForTokens(size_t known) override;

   private:
    const std::atomic<uint64_t>& told_;
  };

  TokenFeed& tokenizer_;
  // The count last returned to the translator, shifted left by one; low bit set once it is final.
  std::atomic<uint64_t> told_{0};
  Follower follower_{told_};
};

}  // namespace orv
