// Signature help in the argument list of a call of a function the workspace defines: its
// parameters, and which of them the cursor is at.
#pragma once

#include "lsp/documents.h"
#include "lsp/jsonRpc.h"
#include "lsp/workspaceIndex.h"

namespace orv::lsp {

// Null outside a call's argument list or for a function defined nowhere.
Json signatureHelp(const Document& document, Position position, const Documents& documents,
                   const WorkspaceIndex& index, Mode mode);

}  // namespace orv::lsp
