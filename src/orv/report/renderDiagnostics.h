// The GNU text of diagnostics: `PATH:LINE:COLUMN: error: MESSAGE` lines, each with the source line
// and a caret under the place, and their notes. The one place that formats a diagnostic as text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "orv/report/diagnostic.h"

namespace orv {

// The GNU text of `diagnostics`, as complete lines, each ended by a line feed; `source` is the
// text their places are in. A warning's name follows its message as ` [-WNAME]`, and as
// ` [-Werror=NAME]` once it is an error.
std::string renderDiagnostics(std::span<const Diagnostic> diagnostics, std::string_view source);

}  // namespace orv
