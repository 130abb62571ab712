// Folding ranges: bodies in braces, inline sqf blocks and block comments that span lines.
#pragma once

#include "lsp/documents.h"
#include "lsp/jsonRpc.h"

namespace orv::lsp {

Json foldingRanges(const Document& document, Mode mode);

}  // namespace orv::lsp
