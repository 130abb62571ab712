// `$name(left)(right)` inside an expression, in engine SQF: `((left) name (right))`, each operand
// in parentheses and left out when its list is empty.
//
// An expression is read the same way in both modes: it runs to its stop token, and its "(" and ")"
// are counted as always. So only the text differs, and what the form spans is known only once it
// is read: the command name comes before its left operand in Orv and after it in SQF, and a `$`
// whose shape breaks off (`$f(a)+1`) stays as written. The expression therefore hands each token
// from its first `$` on to a CommandForms, which notes where the forms start and close, and writes
// that part of the expression once it ends: one pass over the tokens, however deep the forms nest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orv/tokenizer.h"

namespace orv {

class CommandForms {
 public:
  // Whether a `$` has been taken: from there on the expression is written by write().
  bool active() const { return !forms_.empty(); }
  // The expression takes the token at `index` with the text `text`; `depth` is the number of its
  // "(" open before this token.
  void take(int64_t index, std::string_view text, int64_t depth);
  // Appends the expression's tokens from its first `$` up to `stop`, its stop token, to `sink`,
  // each complete form in its SQF shape and everything else as it stands.
  void write(const TokenList& tokens, int64_t stop, std::string& sink);

 private:
  // A `$` and, once its shape is complete, the ")" that ends each operand list. The command name
  // is the token after the `$`, and each list opens right after the name or the left list.
  struct Form {
    int64_t dollar;
    int64_t leftClose = -1;
    int64_t rightClose = -1;
  };
  // A form still being read: what it waits for, and for an operand list the depth its "(" opened.
  enum class Wait { Name, LeftOpen, LeftClose, RightOpen, RightClose };
  struct Open {
    size_t form;
    Wait wait;
    int64_t depth;
  };
  std::vector<Form> forms_;  // in the order of their `$`
  std::vector<Open> open_;   // innermost last
};

}  // namespace orv
