// textDocument/formatting and rangeFormatting, by the library's formatter: the edits that lay a
// document, or the whole statements a range touches, out as orvc --format does.
#pragma once

#include "lsp/documents.h"
#include "lsp/jsonRpc.h"

namespace orv::lsp {

// TextEdits for the whole document.
Json formatDocument(const Document& document);
// TextEdits for the whole statements that `range` touches, and nothing outside them.
Json formatRange(const Document& document, Range range);

}  // namespace orv::lsp
