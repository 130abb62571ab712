// Where some tokens stand in their source, found by matching the tokens' texts against it: much
// faster than the position scan, which rebuilds every text. Used when only warnings found in the
// tokens need places.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

// The carets (as PositionedToken::caret) of the tokens `wanted` (ascending indices) of `tokens`,
// the complete list lexed from `source` in `mode`. nullopt when the texts do not match the source;
// the caller then falls back to the position scan.
std::optional<std::vector<size_t>> findTokenCarets(std::string_view source, const TokenList& tokens,
                                                   SqfMode mode, std::span<const size_t> wanted);

}  // namespace orv
