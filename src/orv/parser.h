// The translator: one recursive-descent pass over the token list that writes SQF as it recognises
// each construct. No syntax tree is built.
#pragma once

#include <string>
#include <vector>

#include "orv/runFunctions.h"
#include "orv/shapeEdits.h"
#include "orv/sqfDraft.h"
#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

// The deepest body nesting (then/else, loop, case, function) that translates; the top-level
// statement list is depth 0.
inline constexpr int kMaxNesting = 10000;

// One-byte tokens that end an expression anywhere. A ")" ends one too where it closes no "(" of
// the expression.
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

// Translates the whole token list and returns the SQF text, or throws a Failure. Without options
// the SQF is literal.
std::string Parse(const TokenList& token);
std::string Parse(const TokenList& token, const TranslateOptions& options);
// Where the SQF of this thread's last successful Parse holds its `sqf:` blocks and the "}" that
// name variables, for indenting it (indentOutput).
const ShapeEdits& lastShapeEdits();
// The functions that this thread's last translation defined, and the calls inside its expressions,
// if its options asked for them.
std::vector<FunctionDefinition>& lastFunctions();
const std::vector<CallSite>& lastCallSites();
// With noteCalls: the names that the last translation, of `token`, calls inside expressions
// without defining them, in the order of their first calls. Another input of the run may define
// them.
std::vector<std::string> lastOutsideNames(const TokenList& token);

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
// Emit mode (`out` true) writes the tokens as it takes them and returns nothing; collect mode
// returns them joined (in engine SQF its pending calls are left for the caller to place).
std::string parseExpression(bool out);
// Returns the argument count: 0 for "()", else one more than the commas.
size_t parseParameter();

}  // namespace orv
