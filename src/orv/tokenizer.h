// The tokenizer: strips comments, writes the CODE listing, scans the comment-free text into tokens
// and writes the TOKENS listing. The comment-free text is made a window at a time, as the scan
// needs it, and never held whole.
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

// Strips comments, writes the CODE listing, scans the tokens, writes the TOKENS listing and
// returns the tokens. Never fails unless `output` cannot be written. Literal-mode lexical rules.
TokenList Tokenize(std::string_view code, Output& output);
// The same with the lexical rules of `options.mode` (see lexicalRules.h).
TokenList Tokenize(std::string_view code, Output& output, const TranslateOptions& options);
// The same with `windowBytes`-sized windows instead of the default; any size gives the same
// result. For tests.
TokenList Tokenize(std::string_view code, Output& output, size_t windowBytes,
                   const TranslateOptions& options = {});

// Tokenizes into a fresh `list`, notifying `batches` as tokens complete and at the end (before the
// TOKENS listing is written): for filling a list that another thread reads.
void tokenizeInto(std::string_view code, Output& output, TokenList& list, TokenBatches* batches,
                  const TranslateOptions& options = {});

// Estimated TOKENS listing size for a `sourceBytes` source: a little more than the source, with a
// line feed per token and fewer blanks.
constexpr size_t expectedListingSize(size_t sourceBytes) {
  return sourceBytes + sourceBytes / 4;
}

}  // namespace orv
