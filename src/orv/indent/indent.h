// Indentation of translated SQF for people who read it. The translator writes no indentation;
// this pass adds it afterwards, from each line's shape (opens a body, closes one, belongs to an
// `sqf:` block), in place in the output buffer and, for a long text, in parallel.
#pragma once

#include <string>
#include <string_view>

#include "orv/shapeEdits.h"
#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

// `sqf` indented by four spaces per open body. Only lines the translator started are indented; a
// line that begins inside a token (a string literal holding line feeds, or in engine mode an
// `sqf:` block's whitespace spanning lines) and all token text stay as they are, and empty lines
// stay empty, so stripping the leading whitespace of every line the translator started gives `sqf`
// back exactly.
//
// `tokens` must be the list `sqf` was translated from, and `options` those of that translation.
// The text alone cannot tell every `sqf:` block line from a line the translator wrote (a block may
// hold exactly "{" or "};"), so the list is translated again with the blocks emptied, which marks
// their lines. The overload below gets the same from what the first translation noted.
std::string indentOutput(std::string_view sqf, const TokenList& tokens,
                         const TranslateOptions& options = {});
// The same, with `edits` (lastShapeEdits() of the translation that wrote `sqf`) telling where the
// blocks and the variable-naming "}" are: the marked translation is then `sqf` with those edits
// applied, and the list is translated again only if a block could split into lines differently
// from its emptied form.
std::string indentOutput(std::string_view sqf, const TokenList& tokens,
                         const TranslateOptions& options, const ShapeEdits& edits);
// The same two, in place: the text moves within its own buffer, and only the added whitespace
// takes new memory.
void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options);
void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options,
                   const ShapeEdits& edits);
// The last, with the lines split into `parts` chunks indented in parallel, one thread each (0 or
// 1: a single pass in place). The overload above takes one part per processor for a long text, at
// most one per 512 KiB, and only with 8 processors or more. The parallel path writes from a copy
// of the text.
void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options,
                   const ShapeEdits& edits, size_t parts);

}  // namespace orv
