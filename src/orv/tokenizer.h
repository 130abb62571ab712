// The tokenizer: removes comments, writes the CODE listing, splits the comment-free text into
// tokens and writes the TOKENS listing.
#pragma once

#include <cstddef>
#include <string_view>

#include "orv/comments.h"
#include "orv/lexicalRules.h"
#include "orv/base/output.h"
#include "orv/scanner.h"
#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

// Removes comments, writes the CODE listing, splits the comment-free text into tokens, writes the
// TOKENS listing and returns the tokens. Never fails, except when `output` cannot be written. The
// lexical rules are literal mode's, orv's own.
TokenList Tokenize(std::string_view code, Output& output);
// The same by the lexical rules of `options.mode` (lexicalRules.h tells engine mode's).
TokenList Tokenize(std::string_view code, Output& output, const TranslateOptions& options);
// The same, making and scanning the comment-free text `windowBytes` at a time instead of the usual
// piece size; the result is the same for any size. For tests.
TokenList Tokenize(std::string_view code, Output& output, size_t windowBytes,
                   const TranslateOptions& options = {});

// Tokenize into `list`, a fresh list, telling `batches` of the tokens as they become whole and of
// the end before the TOKENS listing is written: for filling a list that another thread reads.
void tokenizeInto(std::string_view code, Output& output, TokenList& list, TokenBatches* batches,
                  const TranslateOptions& options = {});

// About how long the TOKENS listing of a source of `sourceBytes` comes out: a little longer than
// the source, with a line feed per token and fewer blanks.
constexpr size_t expectedListingSize(size_t sourceBytes) {
  return sourceBytes + sourceBytes / 4;
}

}  // namespace orv
