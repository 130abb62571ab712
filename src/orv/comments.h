// Comment removal, the lexer's first step: "//" through its line feed and "/*" through the first
// "*/" after it are cut. Literal mode works on bytes and knows nothing else of the language, so a
// "//" inside a string literal still starts a comment. Engine mode knows string literals by the
// quote rule (QuoteRule over the characters it keeps): comment markers inside one are text.
// Positions are indexes into `code`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "orv/lexicalRules.h"
#include "orv/translateOptions.h"

namespace orv {

// The character after position i, or '0' at the end of the code.
char nextChar(std::string_view code, size_t i);
// The first line feed at or after i, or the code's length.
size_t skipSingleLineComment(std::string_view code, size_t i);
// The "/" of the first "*/" whose star is at or after i, or the code's length plus one.
size_t skipMultiLineComment(std::string_view code, size_t i);

// `code` without its comments, by `mode`'s rules; in engine mode also without a leading byte
// order mark (textStart).
std::string removeComments(std::string_view code, SqfMode mode = SqfMode::Literal);

// Appends `code` from `i` on, without comments, to the `size` bytes at `window` until they reach
// `limit` or the code ends. Returns where it stopped, never inside a comment, so that the next call
// can resume there.
size_t appendWithoutComments(std::string_view code, size_t i, char* window, size_t& size,
                             size_t limit);
// The same by engine mode's rule, with `quotes` the quote rule's state over the characters kept
// so far, carried from one call to the next.
size_t appendWithoutComments(std::string_view code, size_t i, char* window, size_t& size,
                             size_t limit, QuoteRule& quotes);

}  // namespace orv
