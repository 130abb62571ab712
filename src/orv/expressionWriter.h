// Engine SQF of an expression's tokens, taken in the order they are written (a `$cmd` form
// reorders its own, see CommandForms):
//
// - `&&` and `||` short-circuit: the right operand of each is written as code, `a && {b}`. SQF's
//   `&&` binds tighter than `||` and both bind looser than anything else in an expression, so an
//   operand runs to the next `&&` or `||` of its own bracket level (for `&&`) or the next `||` (for
//   `||`), or to the end of that level: a ")", a "]", a "," between elements, the expression's end.
// - `name(…)` calls a function of the run: `([args] call name)`, the name being the identifier that
//   ends the token before the "(". A name not yet known to be one is noted as a pending call and
//   written `(args)`, to be settled at the end (SqfDraft).
// - A "," inside the expression's brackets is written ", ".
//
// "[" and "]" stand inside name tokens; they are looked for (outside string literals) only while a
// `&&` or `||` operand is open, the one time they matter here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orv/runFunctions.h"
#include "orv/sqfDraft.h"
#include "orv/tokenList.h"

namespace orv {

// The depth of "[" after `text`, a token, from `depth`: each "[" outside a string literal opens
// one, each "]" closes one (none below 0).
int64_t bracketsAfterScan(std::string_view text, int64_t depth);
inline bool hasBrackets(std::string_view text) {
  bool found = false;
  for (char c : text) found |= c == '[' || c == ']';
  return found;
}
inline int64_t bracketsAfter(std::string_view text, int64_t depth) {
  return hasBrackets(text) ? bracketsAfterScan(text, depth) : depth;
}

class ExpressionWriter {
 public:
  // For a translation: the functions known so far are the source's own (`defined`, which grows)
  // and the run's (or none); pending calls' names go to `names`.
  // `sites`, if given, gets every call site.
  void bind(const FunctionNames& defined, const RunFunctions* run, std::string& names,
            std::vector<CallSite>* sites) {
    defined_ = &defined;
    run_ = run;
    names_ = &names;
    sites_ = sites;
  }

  // Starts an expression, of `tokens` from `first` on, written at the end of `sink`, its pending
  // calls noted in `calls` with their places in `sink`.
  void start(const TokenList& tokens, int64_t first, std::string& sink,
             std::vector<PendingCall>& calls);
  // The expression's token at `index`, with its text.
  void token(int64_t index, std::string_view text) {
    if (text.size() == 1) {
      oneByte(index, text);
    } else {
      plain(text);
    }
  }
  // The one-byte tokens that mean something here.
  void openParen(int64_t index);
  void closeParen();
  void comma();
  void ampersandOrBar(int64_t index, std::string_view text) {
    if (!pairOperator(index, text[0])) plain(text);
  }
  // A token that is none of the one-byte tokens that mean something here, written as it is.
  void plain(std::string_view text) {
    if (openOperands_ > 0 && hasBrackets(text)) {
      writeScanning(text);
    } else {
      sink_->append(text);
    }
    // A noted call counts the "," of its own, outside its "[".
    if (sites_ != nullptr) groups_.back().squares = bracketsAfter(text, groups_.back().squares);
  }
  // Text of a command form's own, around its operands.
  void text(std::string_view text);
  // The tokens from here on come from a command form's writing: a token may follow a `$` there.
  void writingForms() { forms_ = true; }
  // A command form's operand list opens or closes.
  void openList();
  void closeList();
  // The expression has ended: closes what is still open.
  void finish();

 private:
  enum class Kind : uint8_t { Top, Paren, List, Square };
  enum class Call : uint8_t { None, Known, Pending };
  struct Group {
    Kind kind;
    Call call = Call::None;
    bool andOpen = false;  // a `&&` operand's "{" is open
    bool orOpen = false;
    size_t open = 0;          // a known call: where its "([" starts
    size_t pending = 0;       // a pending call: its index in calls_
    std::string_view name{};  // a known call's name
    size_t site = 0;          // a call: its index in sites_, when noted
    uint32_t commas = 0;      // a noted call: the "," of its own so far
    int64_t squares = 0;      // ... and the "[" open in it
    size_t args = 0;          // a noted call: where its arguments start
  };

  void oneByte(int64_t index, std::string_view text);
  bool pairOperator(int64_t index, char c);
  void closeOperands(Group& group);
  void writeScanning(std::string_view text);
  bool isFunction(std::string_view name) const {
    return defined_->contains(name) || (run_ != nullptr && run_->defines(name));
  }

  const FunctionNames* defined_ = nullptr;
  const RunFunctions* run_ = nullptr;
  std::string* names_ = nullptr;
  std::vector<CallSite>* sites_ = nullptr;
  std::string* sink_ = nullptr;
  std::vector<PendingCall>* calls_ = nullptr;
  size_t firstCall_ = 0;  // the first of calls_ that this expression noted
  std::vector<Group> groups_;
  int64_t openOperands_ = 0;  // "{" of `&&` and `||` operands still open
  // The expression's tokens, from first_ on. A token is written right after the one before it,
  // unless that one is a command form's own: the form's "(" are no tokens here.
  const TokenList* tokens_ = nullptr;
  int64_t first_ = 0;
  bool forms_ = false;
  // The token before `index` in the expression, if there is one.
  std::string_view before(int64_t index) const {
    return index - 1 >= first_ ? (*tokens_)[static_cast<size_t>(index - 1)].token
                               : std::string_view();
  }
};

}  // namespace orv
