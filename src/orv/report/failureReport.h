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
  // The mode the tokens were lexed in.
  SqfMode mode = SqfMode::Literal;
  // Notes on the likely mistake (a missing ';', an open '{', …). Off for orv, whose reports
  // never change.
  bool mistakeNotes = false;
};

// The diagnostic of `failure`, with positions recomputed from `context.source`, which must be the
// text the tokens were lexed from. None for a failed write: it has no place in the source.
std::optional<Diagnostic> diagnoseFailure(const Failure& failure, const FailureContext& context);

// The diagnostic of `failure`, rendered; empty for a failed write. Without orv's "panic: " line,
// which front ends print where they want it.
std::string describeFailure(const Failure& failure, const FailureContext& context);

}  // namespace orv
