#include "orv/tokenizer.h"

#include <algorithm>

#include "orv/sourceEncoding.h"

namespace orv {

namespace {

// Comment-free text made and scanned at once: well within the cache, large enough that the
// per-window overhead is negligible.
constexpr size_t kWindowBytes = 64 << 10;

// Makes the comment-free text a window at a time as the scan asks for it, writing the CODE
// listing as it goes.
void tokenizeInPieces(std::string_view code, Output& output, TokenList& list, TokenBatches* batches,
                      size_t windowBytes, SqfMode mode) {
  // Set before the first batch: readers may read it from then on.
  list.expectListingSize(expectedListingSize(code.size()));
  size_t i = textStart(code, mode);  // where comment removal resumes in `code`
  bool first = true;
  bool engine = mode == SqfMode::Engine;
  QuoteRule quotes;
  TextPieces pieces = [&](char* window, size_t& size, size_t limit) {
    size_t carried = size;
    i = engine ? appendWithoutComments(code, i, window, size, limit, quotes)
               : appendWithoutComments(code, i, window, size, limit);
    bool last = i >= code.size();
    std::string_view fresh(window + carried, size - carried);
    if (first || last || !fresh.empty()) {
      output.write({first ? "CODE:\n" : "", fresh, last ? "\n" : ""});
    }
    first = false;
    return last;
  };
  // The comment-free text is never longer than the code.
  SourceEncoding encoding(code);
  scanText(list, code.size(), windowBytes, pieces, batches, mode, &encoding);
  if (batches) batches->tokensReady(list.size(), true);
  output.write({"TOKENS:\n", list.listing()});
}

}  // namespace

TokenList Tokenize(std::string_view code, Output& output) {
  return Tokenize(code, output, kWindowBytes);
}

TokenList Tokenize(std::string_view code, Output& output, const TranslateOptions& options) {
  return Tokenize(code, output, kWindowBytes, options);
}

TokenList Tokenize(std::string_view code, Output& output, size_t windowBytes,
                   const TranslateOptions& options) {
  TokenList list;
  tokenizeInPieces(code, output, list, nullptr, std::max<size_t>(windowBytes, 1), options.mode);
  return list;
}

void tokenizeInto(std::string_view code, Output& output, TokenList& list, TokenBatches* batches,
                  const TranslateOptions& options) {
  tokenizeInPieces(code, output, list, batches, kWindowBytes, options.mode);
}

}  // namespace orv
