// Failure reports: where a failure happened in the original source and why, as a Diagnostic.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orv/base/failure.h"
#include "orv/report/diagnostic.h"
#include "orv/translateOptions.h"

namespace orv {

// What a report needs to know about the run that failed.
struct FailureContext {
  std::string_view path;    // the source file's name as the user should see it
  std::string_view source;  // the source text as read, comments included
  int readError = 0;        // errno of a read that failed, 0 when the file was read whole
  // The lexical rules the tokens were made by.
  SqfMode mode = SqfMode::Literal;
  // Notes on the common mistakes behind a failure (a missing ';', an open '{', …). orv's reports
  // stay as they have always been, without them.
  bool mistakeNotes = false;
};

// The diagnostic of `failure`. Positions are recomputed from `context.source`, which must be the
// text the tokens were made from. A failed write to an output belongs to no place in the source:
// it has none.
std::optional<Diagnostic> diagnoseFailure(const Failure& failure, const FailureContext& context);

// The report for `failure`: its diagnostic rendered. It does not repeat orv's "panic: " line;
// front ends print that themselves where they want it. A failed write's report is empty.
std::string describeFailure(const Failure& failure, const FailureContext& context);

}  // namespace orv
