// Code actions: a quick fix for each warning that has one, on the diagnostic it fixes, and one
// action that applies every fix that does not overlap another (source.fixAll.orv, as an editor
// asks for on save). What each warning's fix is stands in one table in codeActions.cpp.
#pragma once

#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/documents.h"
#include "lsp/jsonRpc.h"
#include "lsp/positions.h"

namespace orv::lsp {

inline constexpr std::string_view kFixAllKind = "source.fixAll.orv";

// The actions for `range` of the document: its warnings' quick fixes, and the fix-all action when
// `only` asks for it. `context` is the request's (its diagnostics and `only`).
Json codeActions(const Document& document, Range range, const Json& context,
                 const CheckOptions& options);

}  // namespace orv::lsp
