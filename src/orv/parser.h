// The translator: one recursive-descent pass over the token list that writes SQF text as it
// recognises each construct. No syntax tree is built.
#pragma once

#include <string>

#include "orv/shapeEdits.h"
#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

// The deepest nesting of bodies (then/else, loop, case and function bodies) that translates; the
// top-level statement list is depth 0.
inline constexpr int kMaxNesting = 10000;

// The one-byte tokens that end an expression wherever they stand. A ")" ends one too, where it
// closes no "(" of the expression.
constexpr bool endsExpression(char token) {
  switch (token) {
    case ',':
    case ':':
    case ';':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

// Translates the whole token list and returns the SQF text, or raises a Failure. Without options
// the SQF is literal, orv's own.
std::string Parse(const TokenList& token);
std::string Parse(const TokenList& token, const TranslateOptions& options);
// Where the SQF text of the last Parse on this thread that succeeded holds its `sqf:` blocks and
// the "}" that name variables, for indenting it (indentOutput).
const ShapeEdits& lastShapeEdits();

void parseBlock();
void parseStatement();
void parseVar();
void parseAssignment();
void parseFunctionCall();
void parseBuildinFunctionCall(std::string_view name);
void parseReturn();
void parseSqf();
void parseIf();
void parseWhile();
void parseFor();
void parseForeach();
void parseSwitch();
void parseSwitchBlock();
void parseFunction();
void parseFunctionParameter();
// Emit mode (`out` true) writes the expression's tokens as it takes them and returns nothing;
// collect mode returns them joined instead.
std::string parseExpression(bool out);
// Returns the number of arguments: none for "()", otherwise one more than the commas.
size_t parseParameter();

}  // namespace orv
