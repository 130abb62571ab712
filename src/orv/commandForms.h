// `$name(left)(right)` inside an expression, in engine SQF: `((left) name (right))`, each operand
// list as the command takes it: one operand in parentheses, two or more (separated by a "," of the
// list's own, outside its "[") as an array, none not at all.
//
// Both modes parse an expression alike (to its stop token, counting parentheses); only the output
// differs, and a form's extent is known only once read: the name precedes the left operand in Orv
// and follows it in SQF, and a `$` whose shape breaks off (`$f(a)+1`) stays as written. So the
// expression hands every token from its first `$` on to a CommandForms, which records where forms
// start and close and writes that part when the expression ends: one pass, however deep the
// nesting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orv/expressionWriter.h"
#include "orv/tokenizer.h"

namespace orv {

class CommandForms {
 public:
  // Whether a `$` has been taken: from there on write() writes the expression.
  bool active() const { return !forms_.empty(); }
  // Takes the expression's token at `index` with `text`; `depth` is the number of its "(" open
  // before it.
  void take(int64_t index, std::string_view text, int64_t depth);
  // Writes the expression's tokens from its first `$` up to `stop` (its stop token) through
  // `writer`, each complete form in SQF shape, its operand lists as levels of their own.
  void write(const TokenList& tokens, int64_t stop, ExpressionWriter& writer);

 private:
  // A `$` and, once its shape is complete, the ")" closing each operand list. The name is the token
  // after the `$`; each list opens right after the name or the left list.
  struct Form {
    int64_t dollar;
    int64_t leftClose = -1;
    int64_t rightClose = -1;
    int64_t leftSeparators = 0;  // the "," between operands
    int64_t rightSeparators = 0;
  };
  // A form being parsed: what it waits for and, in an operand list, the depth of its "(".
  enum class Wait { Name, LeftOpen, LeftClose, RightOpen, RightClose };
  struct Open {
    size_t form;
    Wait wait;
    int64_t depth;
    int64_t squares;  // "[" open in the current operand list
  };
  std::vector<Form> forms_;  // in `$` order
  std::vector<Open> open_;   // innermost last
};

}  // namespace orv
