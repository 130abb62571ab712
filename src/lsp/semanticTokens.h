// Semantic tokens from the compiler's own tokens, so that every editor that asks colours what
// the compiler reads: a keyword only where it is one (`IF` and `format` are names), the `sqf`
// markers of an inline block but not the label of `case sqf:`, and names, numbers, strings and
// operators inside a token such as `_n+1`. An inline block's text is left to the editor's SQF
// colours.
#pragma once

#include "lsp/documents.h"
#include "lsp/jsonRpc.h"

namespace orv::lsp {

// The legend the server announces: token types and modifiers, by index.
Json semanticTokensLegend();

// {"data": [...]} for the tokens of the document whose bytes lie in [begin, end).
Json semanticTokens(const Document& document, Mode mode, size_t begin, size_t end);

}  // namespace orv::lsp
