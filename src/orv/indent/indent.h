// Indentation of translated SQF for people who read it.
#pragma once

#include <string>
#include <string_view>

#include "orv/shapeEdits.h"
#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

// `sqf` indented by four spaces per open body. Only the lines the translator starts are indented;
// a line that begins inside a token's text (a string literal holding line feeds, or in engine mode
// the whitespace of an `sqf:` block that spans lines) and every character of token text stay as
// they are, and empty lines stay empty, so taking the leading
// blanks off every line the translator started gives `sqf` back exactly.
//
// `tokens` must be the list `sqf` was translated from. The text alone cannot tell every `sqf:`
// block line apart from a line the translator wrote (a block may hold exactly "{" or "};"), so the
// list is translated once more with the blocks emptied, which marks their lines; `options` must be
// those of the first translation. The overload below gets the same from what the first
// translation noted, without translating again.
std::string indentOutput(std::string_view sqf, const TokenList& tokens,
                         const TranslateOptions& options = {});
// The same, where `edits` tell where the blocks and the "}" that name variables are in `sqf`
// (lastShapeEdits() of the translation that wrote it): the marked translation is then `sqf` with
// those edits made, and is translated again only when a block could split into lines otherwise
// than its emptied form does.
std::string indentOutput(std::string_view sqf, const TokenList& tokens,
                         const TranslateOptions& options, const ShapeEdits& edits);
// The same two, indenting `sqf` where it stands: the text moves within its own buffer, and only
// the blanks take fresh memory.
void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options);
void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options,
                   const ShapeEdits& edits);
// The last, with the lines split into `parts` stretches that are indented side by side, each on a
// thread of its own (0 or 1: in one walk, where the text stands). The overload above takes one
// part per processor for a long text, at most one per 512 KiB, where there are 8 processors or
// more. Indenting side by side writes from a copy of the text.
void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options,
                   const ShapeEdits& edits, size_t parts);

}  // namespace orv
