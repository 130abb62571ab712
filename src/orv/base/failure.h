// The one exception type of the system: a translation failure, or an output that cannot be
// written. Only the top level of a front end catches it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orv {

enum class FailureKind {
  NoTokens,        // "No tokens provided"
  NoMoreTokens,    // "No more tokens"
  Expected,        // "Parse error, expected '…' but was '…'"
  Unexpected,      // "Parse error, unexpected '…'": a closing token no construct opened
  NestingTooDeep,  // "Nesting too deep"
  WriteFailed,     // "Cannot write <what>: <reason>"
};

class Failure : public std::runtime_error {
 public:
  // `tokenIndex` is the token the failure is about (the list's size when the tokens ran out,
  // -1 when there is none); `expected` is the token text the translator required, if any.
  Failure(FailureKind kind, const std::string& message, int64_t tokenIndex = -1,
          std::string expected = {});

  FailureKind kind() const { return kind_; }
  // The message whole: what() ends at the first NUL byte, and a token's text may hold one.
  const std::string& message() const { return message_; }
  int64_t tokenIndex() const { return tokenIndex_; }
  const std::string& expected() const { return expected_; }

 private:
  FailureKind kind_;
  std::string message_;
  int64_t tokenIndex_;
  std::string expected_;
};

}  // namespace orv
