// The fast scan of comment-free text into a token list. Bytes are classified by table; a run of
// ordinary characters is measured sixteen bytes at a time and tested for a keyword with one
// compare. The text arrives a piece at a time, and the scan publishes completed tokens to a reader
// on another thread through TokenBatches, without knowing about threads.
#pragma once

#include <cstddef>
#include <functional>

#include "orv/sourceEncoding.h"
#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

// Notified of tokens as they complete.
class TokenBatches {
 public:
  // Every token before `count` is complete, text and start; `complete` once no more will come.
  virtual void tokensReady(size_t count, bool complete) = 0;

 protected:
  ~TokenBatches() = default;
};

// Tokens per batch: rare enough that notifying costs nothing per token, often enough that a reader
// stays close behind.
inline constexpr size_t kTokenBatch = 4096;

// The scan's source of comment-free text: appends to the `size` bytes at `window` until they reach
// `limit` or the text ends, and returns whether it has ended.
using TextPieces = std::function<bool(char* window, size_t& size, size_t limit)>;

// Scans the comment-free text (at most `maxTextBytes`, supplied about `pieceBytes` at a time) into
// a fresh `list` by `mode`'s rules, dropping pending text at the end. Notifies `batches`, if given,
// every kTokenBatch tokens; the caller notifies the end. In engine mode `encoding` (the source's)
// says whether bytes from 0x80 stay as they are; without it they are converted.
void scanText(TokenList& list, size_t maxTextBytes, size_t pieceBytes, const TextPieces& pieces,
              TokenBatches* batches, SqfMode mode, SourceEncoding* encoding = nullptr);

}  // namespace orv
