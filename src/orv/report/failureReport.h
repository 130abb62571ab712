// Failure reports and the GNU text of diagnostics: where a failure happened in the original source
// and why, as a Diagnostic; and any diagnostics as `PATH:LINE:COLUMN: error: MESSAGE` lines, each
// with the source line and a caret under the place, and their notes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orv/report/diagnostic.h"
#include "orv/base/failure.h"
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

// The GNU text of `diagnostics`, as complete lines, each ended by a line feed; `source` is the
// text their places are in. A warning's name follows its message as ` [-WNAME]`, and as
// ` [-Werror=NAME]` once it is an error.
std::string renderDiagnostics(std::span<const Diagnostic> diagnostics, std::string_view source);

// The report for `failure`: its diagnostic rendered. It does not repeat orv's "panic: " line;
// front ends print that themselves where they want it. A failed write's report is empty.
std::string describeFailure(const Failure& failure, const FailureContext& context);

}  // namespace orv
