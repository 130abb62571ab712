// Failure reports: where a failure happened in the original source and why, in the GNU style
// (`PATH:LINE:COLUMN: error: MESSAGE`, the source line and a caret under the token).
#pragma once

#include <string>
#include <string_view>

#include "orv/failure.h"
#include "orv/translateOptions.h"

namespace orv {

// What a report needs to know about the run that failed.
struct FailureContext {
  std::string_view path;    // the source file's name as the user should see it
  std::string_view source;  // the source text as read, comments included
  int readError = 0;        // errno of a read that failed, 0 when the file was read whole
  // The lexical rules the tokens were made by.
  SqfMode mode = SqfMode::Literal;
};

// The report for `failure`, as complete lines, each ended by a line feed. It does not repeat
// orv's "panic: " line; front ends print that themselves where they want it. Positions are
// recomputed from `context.source`, which must be the text the tokens were made from. A failed
// write to an output belongs to no place in the source: its report is empty.
std::string describeFailure(const Failure& failure, const FailureContext& context);

}  // namespace orv
