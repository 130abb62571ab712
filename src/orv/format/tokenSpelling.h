// How the formatter writes a token: as the compiler reads it, in the source's own bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// Appends token [begin, end) of `source` (engine mode's reading, whose text is `text`) to `out`:
// the bytes the lexer kept, without the whitespace it dropped between them (`base price` is
// `baseprice`). A blank that --literal needs to end a keyword before a quote or a backslash
// stays, and a token with a comment inside is written as it stands. So is a token with bytes from
// 0x80 in a source that is not UTF-8 (`utf8` false): joined, its bytes could make a UTF-8 sequence
// that the whitespace kept apart, and engine mode reads the bytes of a UTF-8 source otherwise.
void appendSpelling(std::string& out, std::string_view source, size_t begin, size_t end,
                    std::string_view text, bool utf8);

}  // namespace orv
