#include "orv/parserHelper.h"

#include "orv/failure.h"

namespace orv {

thread_local const TokenList* tokens = nullptr;
thread_local int64_t tokenIndex = 0;
thread_local std::string out;

namespace {
int64_t tokenCount() { return static_cast<int64_t>(tokens->size()); }
}  // namespace

void initParser(const TokenList& token) {
  if (token.empty()) throw Failure(FailureKind::NoTokens, "No tokens provided");
  tokens = &token;
  tokenIndex = 0;
  out.clear();
}

bool accept(std::string_view token) {
  return tokenIndex < tokenCount() && tokenEqual(token, (*tokens)[tokenIndex]);
}

void expect(std::string_view token) {
  if (tokenIndex >= tokenCount()) {
    throw Failure(FailureKind::NoMoreTokens, "No more tokens", tokenIndex, std::string(token));
  }
  Token current = get();
  if (!tokenEqual(token, current)) {
    std::string message = "Parse error, expected '";
    message.append(token).append("' but was '").append(current.token).append("'");
    throw Failure(FailureKind::Expected, message, tokenIndex, std::string(token));
  }
  next();
}

void next() { ++tokenIndex; }

Token get() {
  if (tokenIndex >= tokenCount()) throw Failure(FailureKind::NoMoreTokens, "No more tokens", tokenIndex);
  return (*tokens)[tokenIndex];
}

bool end() { return tokenIndex == tokenCount(); }

bool tokenEqual(std::string_view a, Token b) { return a == b.token; }

void appendOut(std::string_view str) { out.append(str); }

void failUnexpected() {
  std::string message = "Parse error, unexpected '";
  message.append(get().token).append("'");
  throw Failure(FailureKind::Unexpected, message, tokenIndex);
}

void failNestingTooDeep() {
  throw Failure(FailureKind::NestingTooDeep, "Nesting too deep", tokenIndex - 1);
}

}  // namespace orv
