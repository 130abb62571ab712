// Whether engine mode reads a token list as literal mode does, for the checks that hold both modes
// to failing alike: engine mode reads on past a "," inside an expression's brackets and past an
// assignment's value of more than one token, where literal mode stops.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "orv/tokenList.h"

namespace orvtest {

// No "," after a "(" or "[" that the tokens since the last ";" ":" "{" "}" leave open, and no "="
// after a token not preceded by `var` (an assignment) followed by more than one token before the
// next of them. It errs on the side of "no".
inline bool readsAlike(const orv::TokenList& tokens) {
  int64_t open = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string_view text = tokens[i].token;
    if (text == ";" || text == ":" || text == "{" || text == "}") {
      open = 0;
    } else if (text == "(" || text.find('[') != std::string_view::npos) {
      ++open;
    } else if (text == ")" || text.find(']') != std::string_view::npos) {
      open = std::max<int64_t>(open - 1, 0);
    } else if (text == "," && open > 0) {
      return false;
    } else if (text == "=" && !(i >= 2 && tokens[i - 2].token == "var") && i + 2 < tokens.size() &&
               tokens[i + 2].token != ";") {
      return false;
    }
  }
  return true;
}

}  // namespace orvtest
