// The protocol's Diagnostic objects, written straight to JSON text: a large document can have
// tens of thousands of diagnostics, and building a JSON tree for them first takes longer than
// checking the document. Every string goes through the JSON library's writer; only the fixed keys
// and the numbers are written by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/analysis.h"

namespace orv::lsp {

// The most diagnostics one document shows: a document with a million warnings would be a message
// of hundreds of megabytes that no editor can show. The rest are summed up in one more, at the
// first of them.
inline constexpr size_t kMostDiagnostics = 1000;

// The JSON array of Diagnostic objects for `diagnostics` of `text`, the document at `uri`: the
// errors first and then the warnings, kMostDiagnostics in all, in their order, and past that one
// diagnostic that says how many more there are.
std::string diagnosticsText(const std::string& uri, std::string_view text,
                            const std::vector<Diagnostic>& diagnostics);

// The whole publishDiagnostics notification for a version of the document (none when negative).
std::string publishDiagnosticsText(const std::string& uri, int64_t version, std::string_view text,
                                   const std::vector<Diagnostic>& diagnostics);

}  // namespace orv::lsp
