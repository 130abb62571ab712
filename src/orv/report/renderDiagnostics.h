// The GNU text of diagnostics: `PATH:LINE:COLUMN: error: MESSAGE` lines, each with the source line
// and a caret under the place, and their notes. The one place that formats a diagnostic as text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "orv/report/diagnostic.h"

namespace orv {

// Whether a report writes the file names and messages it quotes escaped (escapeControls) or as
// they are: `orv` prints its reports as they have always been.
enum class QuotedText { Escaped, AsIs };

// The GNU text of `diagnostics`, whole lines ending in a line feed; `source` is the text their
// places refer to. A warning's name follows its message as ` [-WNAME]`, or ` [-Werror=NAME]` once
// promoted to an error.
std::string renderDiagnostics(std::span<const Diagnostic> diagnostics, std::string_view source,
                              QuotedText quoted = QuotedText::Escaped);

// `text` with its control characters written out, so that a report quoting it can neither move
// the terminal's cursor nor break its own lines: NUL as \0; tab, line feed and carriage return as
// \t, \n, \r; other C0 controls and DEL as \xHH (ESC is \x1b); the C1 controls U+0080 to U+009F
// as \u00HH. Everything else, a backslash too, stays as it is.
std::string escapeControls(std::string_view text);
// Appends escapeControls(text) to `out`.
void appendEscaped(std::string& out, std::string_view text);

}  // namespace orv
