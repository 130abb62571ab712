// Notes on the common mistakes behind a failure, where the cause is plain from the tokens: a ';'
// missing at a line end, the '{' still open when the tokens run out, a '//' comment that hid a '}'
// or ';', `else if` read as one name, a call with two arguments inside an expression.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orv/base/failure.h"
#include "orv/translateOptions.h"

namespace orv {

struct MistakeNote {
  size_t offset;  // where in the source
  std::string message;
  bool excerpt;  // shown with its line and a caret
};

// The notes for `failure` of a translation of `source`, in the order a report shows them.
std::vector<MistakeNote> mistakeNotes(const Failure& failure, std::string_view source,
                                      SqfMode mode = SqfMode::Literal);

}  // namespace orv
