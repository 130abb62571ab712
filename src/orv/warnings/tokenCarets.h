// Where some tokens of a list stand in the source they were made from, found by following the
// tokens' texts through it: much quicker than the position scan, which makes each text anew, for
// a report that places warnings of tokens alone.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "orv/tokenList.h"
#include "orv/translateOptions.h"

namespace orv {

// The carets (as PositionedToken::caret) of the tokens `wanted`, given in rising order, of
// `tokens`, the complete list that `source` gave by the rules of `mode`. Nothing when the texts
// do not follow the source as they should: the caller then asks the position scan.
std::optional<std::vector<size_t>> findTokenCarets(std::string_view source, const TokenList& tokens,
                                                   SqfMode mode, std::span<const size_t> wanted);

}  // namespace orv
