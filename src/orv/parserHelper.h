// The translator's state and the cursor operations through which every construct reads tokens and
// writes SQF. Each thread has its own state, so translations on different threads do not meet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

extern thread_local constinit const TokenList* tokens;  // the tokens of the translation under way
extern thread_local constinit int64_t tokenIndex;       // position of the current token in `tokens`
// Tokens known to be readable: all of them once the list is complete, and fewer while a tokenizer
// on another thread is still filling it.
extern thread_local constinit int64_t tokensReady;
extern thread_local std::string out;  // the SQF text produced so far
// `out` of this thread, bound on first use. A thread_local with a destructor is reached through an
// initialisation check on every access; a plain pointer is not, and appendOut runs per token.
extern thread_local constinit std::string* outText;
std::string& bindOutText();
// Whether this translation writes engine SQF (TranslateOptions); set by initParser.
extern thread_local constinit bool engineMode;

// Reserves `out` for the SQF text of a token listing of about `listingBytes`, which comes out about
// as long: room at once spares the copies (and fresh pages) of growing it step by step. Parse
// reserves it; a front end may do so first, to have its pages brought in ahead of the translator.
std::string& reserveOut(size_t listingBytes);
// Gives this thread's translator an SQF text that is no longer needed (one that Parse returned),
// so that the next translation writes over its memory instead of taking fresh pages: for a worker
// that translates one file after another.
void recycleOut(std::string&& text);

// The failures of get() and expect(), out of line so that the cursor operations below inline:
// they run several times per token.
[[noreturn]] void failNoMoreTokens(std::string_view expected);
[[noreturn]] void failExpected(std::string_view expected);

// Loads `token` and the options, and resets the cursor and the output text. In literal mode an
// empty list fails with "No tokens provided" and changes nothing; engine SQF of no tokens is empty.
// A list still being filled is waited for until it has a token or is complete.
void initParser(const TokenList& token, const TranslateOptions& options = {});
// Whether the current token exists, once the tokenizer has come that far; out of line, as it runs
// only when the tokens known to be ready are used up.
bool waitForToken();
inline bool haveToken() {
  return tokenIndex < tokensReady || waitForToken();
}
// Whether the list has run out.
inline bool end() {
  return !haveToken();
}
// Lengths and first bytes tell most texts apart before a full compare.
inline bool tokenEqual(std::string_view a, Token b) {
  return a.size() == b.token.size() &&
         (a.empty() || (a[0] == b.token[0] && a.substr(1) == b.token.substr(1)));
}
// Whether there is a current token and its text is `token`. Never moves, never fails.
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
// The output text itself, for the engine forms that settle the first characters of what they
// wrote only once they have read further (a `$cmd` operand list, the trimming of an `sqf:` block).
inline std::string& outBuffer() {
  std::string* text = outText;
  if (text == nullptr) [[unlikely]]
    text = &bindOutText();
  return *text;
}
inline void appendOut(std::string_view str) {
  outBuffer().append(str);
}

// Failures that belong to no single cursor operation: a closing token that no construct opened,
// and bodies nested too deeply (reported at the token that opened the body).
[[noreturn]] void failUnexpected();
[[noreturn]] void failNestingTooDeep();

}  // namespace orv
