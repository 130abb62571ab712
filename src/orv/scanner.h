// The fast scan of the comment-free text into a token list. Bytes are classified by a table; a run
// of ordinary characters is measured sixteen bytes at a time and tested for a keyword with one
// compare. The text comes a piece at a time, and the scan can tell a reader on another thread of
// the tokens it completes without knowing of threads.
#pragma once

#include <cstddef>
#include <functional>

#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

// Hears of the tokens as they become whole.
class TokenBatches {
 public:
  // Every token before `count` is whole, text and start; `complete` when no more will come.
  virtual void tokensReady(size_t count, bool complete) = 0;

 protected:
  ~TokenBatches() = default;
};

// Tokens completed between two batches: rare enough that telling of them costs nothing per
// token, often enough that a reader keeps close behind.
inline constexpr size_t kTokenBatch = 4096;

// Where the scan gets the comment-free text: appends to the `size` bytes at `window` until they are
// `limit` or the text ends, and answers whether it has ended.
using TextPieces = std::function<bool(char* window, size_t& size, size_t limit)>;

// Scans the comment-free text, at most `maxTextBytes` long, that `pieces` gives about `pieceBytes`
// at a time, into `list`, which must be fresh, by the lexical rules of `mode`. A pending text at
// the end is dropped. `batches`, if given, hears of every kTokenBatch tokens; the end is for the
// caller to tell.
void scanText(TokenList& list, size_t maxTextBytes, size_t pieceBytes, const TextPieces& pieces,
              TokenBatches* batches, SqfMode mode);

}  // namespace orv
