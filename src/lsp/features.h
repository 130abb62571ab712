// The editor features: each turns what a request asks about into the protocol's answer, from the
// open documents, the workspace index and the library's translations.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/documents.h"
#include "lsp/jsonRpc.h"
#include "lsp/positions.h"
#include "lsp/workspaceIndex.h"

namespace orv::lsp {

// The SQF of the statement at `position` as a fenced sqf block; null between statements or when
// it does not translate.
Json hover(const Document& document, Position position, const CheckOptions& options);

// Every `func` (functions defined inside another one are its children) and every variable that a
// top-level `var` introduces. `hierarchical` gives DocumentSymbol objects, otherwise
// SymbolInformation ones.
Json documentSymbols(const Document& document, bool hierarchical, Mode mode);

// The definitions (the name after `func`) of the function named by the token at `position`: in
// the document itself, else in the other open documents and the workspace's files.
Json definition(const Document& document, Position position, const Documents& documents,
                const WorkspaceIndex& index, Mode mode);

// The functions of the open documents and the workspace's files whose names hold `query`, letters
// A to Z in either case, as SymbolInformation at the name after `func`.
Json workspaceSymbols(std::string_view query, const Documents& documents,
                      const WorkspaceIndex& index, Mode mode);

// The keywords and every function that the open documents and the workspace's files define.
Json completion(const Documents& documents, const WorkspaceIndex& index, Mode mode);

// The whole translation of the document at `uri`, open or else on disk: {"sqf": "..."}, or an
// error with the failure's message.
Reply translation(const std::string& uri, const Documents& documents, const CheckOptions& options);
// The same for the text of the open document (`openText`), or when it is null for the file on
// disk: without the documents, so that it can be made on another thread.
Reply translation(const std::string& uri, std::shared_ptr<const std::string> openText,
                  const CheckOptions& options);

}  // namespace orv::lsp
