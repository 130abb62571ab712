// A second reader of a token list that the tokenizer still fills: the warnings' look at the
// tokens, which reads along while the translator does. The tokenizer's own waiting is made for one
// reader (it does work of its own while it waits), so the second one never asks it: it reads as
// far as the translator has been told.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "orv/tokenList.h"

namespace orv {

class FollowedFeed final : public TokenFeed {
 public:
  // `tokenizer`: the feed the list had, which the translator asks through this one.
  explicit FollowedFeed(TokenFeed& tokenizer) : tokenizer_(tokenizer) {}
  // The translator's question, passed on to the tokenizer; the answer is kept for the follower.
  size_t waitForTokens(size_t known) override;
  // Once the translator reads no more, however it ended: waits for the tokenizer to end, and lets
  // the follower read every token.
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
  // The tokens the translator was told of, shifted left by one, with the low bit set once those
  // are all.
  std::atomic<uint64_t> told_{0};
  Follower follower_{told_};
};

}  // namespace orv
