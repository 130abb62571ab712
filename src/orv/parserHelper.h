// The translator's state and the cursor operations every construct uses to read tokens and write
// SQF. The state is thread_local, so translations on different threads never meet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

extern thread_local constinit const TokenList* tokens;  // the tokens being translated
extern thread_local constinit int64_t tokenIndex;       // index of the current token in `tokens`
// Tokens known to be readable: all once the list is complete, fewer while a tokenizer thread is
// still filling it.
extern thread_local constinit int64_t tokensReady;
extern thread_local std::string out;  // the SQF written so far
// This thread's `out`, bound on first use. A thread_local with a destructor is accessed through an
// init check every time; a plain pointer is not, and appendOut runs per token.
extern thread_local constinit std::string* outText;
std::string& bindOutText();
// Whether this translation writes engine SQF; set by initParser.
extern thread_local constinit bool engineMode;

// Reserves `out` for the SQF of a listing of about `listingBytes` (the SQF is about as long),
// sparing the copies and page faults of growing. A caller may reserve before Parse does, to have
// the pages prefaulted ahead of the translator.
std::string& reserveOut(size_t listingBytes);
// Gives back an SQF text that Parse returned and is no longer needed, so that the next
// translation on this thread reuses its memory (a worker translating file after file).
void recycleOut(std::string&& text);

// Failures of get() and expect(), out of line so that the cursor operations below inline: they
// run several times per token.
[[noreturn]] void failNoMoreTokens(std::string_view expected);
[[noreturn]] void failExpected(std::string_view expected);

// Loads `token` and the options and resets the cursor and the output. In literal mode an empty
// list fails with "No tokens provided" and changes nothing; engine SQF of no tokens is empty. A
// list still being filled is waited on until it has a token or is complete.
void initParser(const TokenList& token, const TranslateOptions& options = {});
// Whether the current token exists, once the tokenizer has got that far; out of line, as it runs
// only when the tokens known to be ready are used up.
bool waitForToken();
inline bool haveToken() {
  return tokenIndex < tokensReady || waitForToken();
}
// Whether the list has run out.
inline bool end() {
  return !haveToken();
}
// Length and first byte tell most texts apart before a full compare.
inline bool tokenEqual(std::string_view a, Token b) {
  return a.size() == b.token.size() &&
         (a.empty() || (a[0] == b.token[0] && a.substr(1) == b.token.substr(1)));
}
// Whether there is a current token and its text is `token`. Never moves or fails.
inline bool accept(std::string_view token) {
  return haveToken() && tokenEqual(token, (*tokens)[static_cast<size_t>(tokenIndex)]);
}
// Moves past the current token; only called when there is one.
inline void next() {
  ++tokenIndex;
}
// The current token; "No more tokens" when the list has run out.
inline Token get() {
  if (!haveToken()) failNoMoreTokens({});
  return (*tokens)[static_cast<size_t>(tokenIndex)];
}
// Requires the current token to be `token` and moves past it.
inline void expect(std::string_view token) {
  if (!haveToken()) failNoMoreTokens(token);
  if (!tokenEqual(token, (*tokens)[static_cast<size_t>(tokenIndex)])) failExpected(token);
  next();
}
// The output text itself, for engine forms that fix up the start of what they wrote only after
// reading further (a `$cmd` operand list, trimming an `sqf:` block).
inline std::string& outBuffer() {
  std::string* text = outText;
  if (text == nullptr) [[unlikely]]
    text = &bindOutText();
  return *text;
}
inline void appendOut(std::string_view str) {
  outBuffer().append(str);
}

// Failures not tied to one cursor operation: a closing token that no construct opened, and bodies
// nested too deep (reported at the token that opened the body).
[[noreturn]] void failUnexpected();
[[noreturn]] void failNestingTooDeep();

}  // namespace orv
