// A token list read by a warnings pass while another thread may still fill it: each read waits
// until the token is there or the list is complete.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

#include "orv/tokenList.h"

namespace orv {

class FollowedTokens {
 public:
  // `feed`: where to ask how far the list is filled (the translator's follower), or null to ask
  // the list itself.
  FollowedTokens(const TokenList& tokens, TokenFeed* feed) : tokens_(tokens), feed_(feed) {}

  // Whether token `i` exists. An index before the first token (`i - 1` at 0) is none at once:
  // waiting for it would wait for the whole list.
  bool has(size_t i) {
    if (i > std::numeric_limits<size_t>::max() / 2) return false;
    while (i >= known_ && !complete_) {
      size_t known = feed_ ? feed_->waitForTokens(known_) : tokens_.waitForTokens(known_);
      complete_ = known == known_;
      known_ = known;
    }
    return i < known_;
  }
  // Token `i`'s text, or "" when there is none.
  std::string_view at(size_t i) { return has(i) ? tokens_[i].token : std::string_view{}; }
  // Token `i`'s text, which has(i) has found.
  std::string_view operator[](size_t i) const { return tokens_[i].token; }

 private:
  const TokenList& tokens_;
  TokenFeed* feed_;
  size_t known_ = 0;  // tokens that may be read
  bool complete_ = false;
};

}  // namespace orv
