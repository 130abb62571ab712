// The one exception type: a translation failure or a failed write. Only a front end's top level
// catches it.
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
  // `tokenIndex`: the token at fault (the list size if the tokens ran out, -1 if none);
  // `expected`: the token text the translator required, if any.
  Failure(FailureKind kind, const std::string& message, int64_t tokenIndex = -1,
          std::string expected = {});

  FailureKind kind() const { return kind_; }
  // The full message: what() stops at the first NUL, and token text may contain one.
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
