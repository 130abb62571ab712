/*
 * Builds the exception object, storing a failure's details for its catcher.
 */
#include "orv/base/failure.h"

#include <utility>

namespace orv {

// `message` is copied twice, base and member; `expected` has one destination, so it is moved.
Failure::Failure(FailureKind kind, const std::string& message, int64_t tokenIndex,
                 std::string expected)
    : std::runtime_error(message),
      kind_(kind),
      message_(message),
      tokenIndex_(tokenIndex),
      expected_(std::move(expected)) {}

}  // namespace orv
