// Comment removal, the lexer's first step: "//" up to and including its line feed, and "/*" up to
// and including the first "*/" after it, are cut out. It works on bytes and knows nothing else of
// the language; string literals give no protection. Positions are indexes into `code`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// The character after position i, or the digit zero at the end of the code.
char nextChar(std::string_view code, size_t i);
// The first line feed at or after i, or the length of the code.
size_t skipSingleLineComment(std::string_view code, size_t i);
// The "/" of the first "*/" whose star is at or after i, or the length of the code plus one.
size_t skipMultiLineComment(std::string_view code, size_t i);

// The comment-free text of `code`.
std::string removeComments(std::string_view code);

// Appends the comment-free form of `code`, from `i` on, to the `size` bytes at `window` until they
// are `limit` or the code ends. Returns the position where it stopped, which is never inside a
// comment, so that the next call goes on from there.
size_t appendWithoutComments(std::string_view code, size_t i, char* window, size_t& size,
                             size_t limit);

}  // namespace orv
