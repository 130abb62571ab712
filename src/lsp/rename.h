// Rename, references and document highlight: every place the compiler reads the name at a
// position, a parameter's or `_` variable's within its function, any other name's in the open
// documents and the workspace's files.
#pragma once

#include <string>
#include <string_view>

#include "lsp/documents.h"
#include "lsp/jsonRpc.h"
#include "lsp/symbols.h"
#include "lsp/workspaceIndex.h"

namespace orv::lsp {

// The range of the name at `position`, with the name as placeholder; null on anything else.
Json prepareRename(const Document& document, Position position, Mode mode);

// A WorkspaceEdit that renames the name at `position` to `newName`, or an error saying why not.
Reply rename(const Document& document, Position position, const std::string& newName,
             const Documents& documents, const WorkspaceIndex& index, Mode mode);

// The locations of the name at `position`; the declarations (the name after `func`, a parameter)
// only with `withDeclarations`.
Json references(const Document& document, Position position, bool withDeclarations,
                const Documents& documents, const WorkspaceIndex& index, Mode mode);

// The places of the name at `position` in the document, written (2) or read (3).
Json documentHighlight(const Document& document, Position position, Mode mode);

// Why `name` cannot replace the name of `symbol`, or empty when it can.
std::string refusedName(std::string_view name, const Symbol& symbol, Mode mode);

// TextEdits that put `name` at each of `places` in `source`.
Json renamingEdits(const ParsedSource& source, const std::vector<Occurrence>& places,
                   std::string_view name);

}  // namespace orv::lsp
