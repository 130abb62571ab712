// The GNU text of diagnostics: `PATH:LINE:COLUMN: error: MESSAGE` lines, each with the source line
// and a caret under the place, and their notes. The one place that formats a diagnostic as text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "orv/report/diagnostic.h"

namespace orv {

// The GNU text of `diagnostics`, whole lines ending in a line feed; `source` is the text their
// places refer to. A warning's name follows its message as ` [-WNAME]`, or ` [-Werror=NAME]` once
// promoted to an error.
std::string renderDiagnostics(std::span<const Diagnostic> diagnostics, std::string_view source);

}  // namespace orv
