#include "orv/parserHelper.h"

#include "orv/base/failure.h"
#include "orv/base/prefault.h"

namespace orv {

thread_local constinit const TokenList* tokens = nullptr;
thread_local constinit int64_t tokenIndex = 0;
thread_local std::string out;
thread_local constinit std::string* outText = nullptr;

thread_local constinit int64_t tokensReady = 0;
thread_local constinit bool engineMode = false;

void initParser(const TokenList& token, const TranslateOptions& options) {
  size_t ready = token.waitForTokens(0);
  bool engine = options.mode == SqfMode::Engine;
  if (ready == 0 && !engine) throw Failure(FailureKind::NoTokens, "No tokens provided");
  engineMode = engine;
  tokens = &token;
  tokenIndex = 0;
  tokensReady = static_cast<int64_t>(ready);
  // Clearing drops stale text, including what recycleOut handed in.
  out.clear();
}

bool waitForToken() {
  tokensReady = static_cast<int64_t>(tokens->waitForTokens(static_cast<size_t>(tokenIndex)));
  return tokenIndex < tokensReady;
}

std::string& bindOutText() {
  // Stays valid when `out` is moved from or assigned, since the string object itself stays put.
  outText = &out;
  return out;
}

std::string& reserveOut(size_t listingBytes) {
  size_t capacity = out.capacity();
  // An eighth of slack: 8000 listing bytes reserve 9000.
  out.reserve(listingBytes + listingBytes / 8);
  if (out.capacity() > capacity) preferLargePages(out.data(), out.capacity());
  return out;
}

void recycleOut(std::string&& text) {
  // The smaller buffer is dropped, so capacity never shrinks here.
  if (text.capacity() > out.capacity()) out = std::move(text);
}

void failNoMoreTokens(std::string_view expected) {
  throw Failure(FailureKind::NoMoreTokens, "No more tokens", tokenIndex, std::string(expected));
}

void failExpected(std::string_view expected) {
  std::string message = "Parse error, expected '";
  message.append(expected).append("' but was '").append(get().token).append("'");
  throw Failure(FailureKind::Expected, message, tokenIndex, std::string(expected));
}

void failUnexpected() {
  std::string message = "Parse error, unexpected '";
  message.append(get().token).append("'");
  throw Failure(FailureKind::Unexpected, message, tokenIndex);
}

void failNestingTooDeep() {
  // The cursor is already past the opening token: with "{" at 7 it stands at 8, and 7 is reported.
  throw Failure(FailureKind::NestingTooDeep, "Nesting too deep", tokenIndex - 1);
}

}  // namespace orv
