// The translator's state and the cursor operations through which every construct reads tokens and
// writes SQF. Each thread has its own state, so translations on different threads do not meet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orv/tokenizer.h"

namespace orv {

extern thread_local const TokenList* tokens;  // the tokens of the translation under way
extern thread_local int64_t tokenIndex;       // position of the current token in `tokens`
extern thread_local std::string out;          // the SQF text produced so far

// Loads `token` and resets the cursor and the output text; an empty list fails with
// "No tokens provided" and changes nothing.
void initParser(const TokenList& token);
// Whether there is a current token and its text is `token`. Never moves, never fails.
bool accept(std::string_view token);
// Requires the current token to be `token` and moves past it.
void expect(std::string_view token);
// Moves past the current token; only called when there is one.
void next();
// The current token; "No more tokens" when the list has run out.
Token get();
// Whether the list has run out.
bool end();
bool tokenEqual(std::string_view a, Token b);
void appendOut(std::string_view str);

// Failures that belong to no single cursor operation: a closing token that no construct opened,
// and bodies nested too deeply (reported at the token that opened the body).
[[noreturn]] void failUnexpected();
[[noreturn]] void failNestingTooDeep();

}  // namespace orv
