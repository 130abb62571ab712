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
// next of them. It errs on the side of "no": "(" and "[" are counted apart, and a "]" in a token
// that holds a quote closes nothing, as it may stand in a string.
inline bool readsAlike(const orv::TokenList& tokens) {
  int64_t parens = 0;
  int64_t squares = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string_view text = tokens[i].token;
    if (text == ";" || text == ":" || text == "{" || text == "}") {
      parens = 0;
      squares = 0;
    } else if (text == "(") {
      ++parens;
    } else if (text == ")") {
      parens = std::max<int64_t>(parens - 1, 0);
    } else if (text == "," && (parens > 0 || squares > 0)) {
      return false;
    } else if (text == "=" && !(i >= 2 && tokens[i - 2].token == "var") && i + 2 < tokens.size() &&
               tokens[i + 2].token != ";") {
      return false;
    } else {
      const bool quoted = text.find('"') != std::string_view::npos;
      for (char c : text) {
        if (c == '[') ++squares;
        if (c == ']' && !quoted) squares = std::max<int64_t>(squares - 1, 0);
      }
    }
  }
  return true;
}

}  // namespace orvtest
