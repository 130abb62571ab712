// The server's log: one line per event on standard error, which clients show in their logs.
#pragma once

#include <string_view>

namespace orv::lsp {

// Writes "orv-language-server: TEXT" and a line feed to standard error in one write, so that lines
// from different threads never interleave. Control characters in TEXT are escaped.
void logLine(std::string_view text);

}  // namespace orv::lsp
