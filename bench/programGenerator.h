// A generator of large, realistic Orv programs for the benchmarks.
//
// A program mixes every statement form, nested bodies, line and block comments, string literals
// with blanks, delimiters, escapes and bytes above 0x7F, and indentation with blanks and tabs. It
// translates without failure. The same size and seed give the same bytes on every machine: the
// random numbers come from a fixed generator of our own, not from <random>'s distributions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orv/lexicalRules.h"
#include "orv/warnings/sqfCommandNames.h"

namespace orvbench {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  // A seed of 0 is as good as another, because next() adds a constant before it mixes.
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    // The state moves on by an odd constant and wraps, so it takes every 64-bit value once before
    // it repeats. The mixing works on the copy `z` and never feeds back into the state.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number in [0, n).
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
  // Draws one number whatever the percentage: chance(20) holds for 0 to 19, so 0 never holds and
  // 100 always does.
  bool chance(unsigned percent) { return below(100) < percent; }
  template <typename T, size_t N>
  const T& pick(const std::array<T, N>& from) {
    return from[below(N)];
  }

 private:
  // The sequence depends on nothing but the seed and the number of draws so far. One draw added or
  // removed anywhere changes all the text generated after it.
  uint64_t state_;
};

// Whether the lexer would split a keyword off the front of `name`: a prefix that spells a keyword
// (any case) ends as soon as the next character arrives.
bool startsWithKeyword(std::string_view name) {
  for (size_t length = 2; length < name.size() && length <= orv::kLongestKeyword; ++length) {
    if (orv::isKeyword(name.substr(0, length))) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 32> kWords = {
    "unit",  "player", "count",  "pos",     "damage", "group", "target", "speed",
    "index", "total",  "marker", "vehicle", "item",   "list",  "result", "score",
    "timer", "wave",   "enemy",  "health",  "ammo",   "base",  "zone",   "crew",
    "side",  "task",   "point",  "range",   "height", "angle", "delay",  "state"};
constexpr std::array<std::string_view, 12> kCapitalWords = {
    "Count", "Pos", "List", "Index", "Time", "Max", "Min", "Left", "Name", "Id", "Dir", "Size"};
constexpr std::array<std::string_view, 12> kCommands = {
    "setPos",   "setDamage", "setDir",       "addItem",     "removeItem", "setSpeed",
    "pushBack", "deleteAt",  "setMarkerPos", "setVariable", "setFuel",    "moveTo"};
// Commands of one operand, called inside expressions without the traps.
constexpr std::array<std::string_view, 6> kUnaryCommands = {"str",  "floor", "abs",
                                                            "sqrt", "round", "getPos"};
constexpr std::array<std::string_view, 10> kBinary = {
    " + ", " - ", " * ", " / ", " == ", " != ", " < ", " > ", " && ", " || "};
constexpr std::array<std::string_view, 16> kStringWords = {
    "hello",     "target down", "a, b; c", "{braces}", "(x)",   "50%",   "tab\there", "caf\xC3\xA9",
    "\\\"q\\\"", "path\\\\to",  "x = 1;",  "done!",    "<tag>", "a|b&c", "na\xEFve",  "$money"};
constexpr std::string_view kLatin1Word = "na\xEFve";
constexpr std::string_view kUtf8Word = "na\xC3\xAFve";
constexpr std::array<std::string_view, 10> kCommentWords = {
    "update the state",   "TODO: tidy this up", "keep in sync with the mission",
    "see below",          "units are metres",   "0 means no limit",
    "called every frame", "x, y and z",         "do not reorder",
    "weird but needed"};

// With the traps, parameters and loop variables are sometimes global names, as in code people
// write, a string holds a Latin-1 byte, and names, calls and local variables fall into what the
// engine does otherwise than the program says. Without, every parameter and loop variable is
// local, the text is UTF-8, no name is an SQF command, a local variable set in a body is its own
// (its name ends with "_" and the depth, which no read spells) and a function's assignments are
// to globals, every call inside an expression is of a command or of a function with one
// parameter, a call of a function passes its parameters' count, and the program gives orvc no
// warning in engine SQF.
enum class Traps { With, Without };

class Generator {
 public:
  Generator(uint64_t seed, std::string& text, Traps traps = Traps::With)
      : random_(seed), text_(text), traps_(traps) {}

  // Three in ten are functions outright; statement(0) can also choose one, in 1 of 20 cases, which
  // makes about a third in all.
  void topLevelStatement() {
    unsigned form = random_.below(10);
    if (form < 3) {
      function(0);
    } else {
      statement(0);
    }
    if (random_.chance(20)) text_.push_back('\n');
  }

 private:
  void indent(int depth) {
    for (int i = 0; i < depth; ++i) text_.append(indentWithTabs_ ? "\t" : "    ");
  }

  bool clean() const { return traps_ == Traps::Without; }

  // A name; `local` makes it start with "_" without the traps. Without them, a name is no SQF
  // command, and `setAt` (a body's depth) ends a local one with "_" and the depth: a name set
  // there that nothing else reads.
  void name(bool local = false, int setAt = -1, bool global = false) {
    for (;;) {
      size_t start = text_.size();
      bool underscore = random_.chance(40);
      if (clean() && global) underscore = false;
      if (underscore || (local && clean())) text_.push_back('_');
      text_.append(random_.pick(kWords));
      if (random_.chance(60)) text_.append(random_.pick(kCapitalWords));
      if (random_.chance(10)) text_.append(std::to_string(random_.below(10)));
      std::string_view written = std::string_view(text_).substr(start);
      if (clean() && written[0] == '_' && setAt > 0) {
        text_.push_back('_');
        text_.append(std::to_string(setAt));
        written = std::string_view(text_).substr(start);
      }
      if (!startsWithKeyword(written) && !(clean() && orv::isSqfCommandName(written))) return;
      text_.resize(start);
    }
  }

  // Without the traps, a function's name ends with "_f", which no other name spells.
  void functionName() {
    size_t start = text_.size();
    name(false, -1, true);
    if (clean()) {
      text_.append("_f");
      functions_.push_back({text_.substr(start), 0});
    }
  }

  void number() {
    text_.append(std::to_string(random_.below(1000)));
    if (random_.chance(20)) {
      text_.push_back('.');
      text_.append(std::to_string(random_.below(100)));
    }
  }

  void string() {
    text_.push_back('"');
    unsigned words = 1 + random_.below(4);
    for (unsigned i = 0; i < words; ++i) {
      if (i > 0) text_.push_back(' ');
      std::string_view word = random_.pick(kStringWords);
      // A Latin-1 byte in a UTF-8 file is a trap too (engine mode reads the file as Latin-1);
      // without the traps the word is in UTF-8.
      text_.append(traps_ == Traps::Without && word == kLatin1Word ? kUtf8Word : word);
    }
    text_.push_back('"');
  }

  void term(int budget) {
    unsigned form = random_.below(10);
    if (form < 4 || budget <= 0) {
      name();
    } else if (form < 6) {
      number();
    } else if (form < 7) {
      string();
    } else if (form < 8) {
      text_.push_back('(');
      expression(budget - 1);
      text_.push_back(')');
    } else if (form < 9) {
      // A call with one argument can stand inside an expression.
      if (clean()) {
        calledWithOne();
      } else {
        name();
      }
      text_.push_back('(');
      expression(budget - 1);
      text_.push_back(')');
    } else {
      text_.append(random_.chance(50) ? "!" : "-");
      name();
    }
  }

  void expression(int budget = 3) {
    term(budget);
    unsigned more = random_.below(3);
    for (unsigned i = 0; i < more; ++i) {
      text_.append(random_.pick(kBinary));
      term(budget - 1);
    }
  }

  // An assignment's value is exactly one token: no delimiter outside a string.
  void value() {
    unsigned form = random_.below(4);
    if (form == 0) {
      number();
    } else if (form == 1) {
      string();
    } else {
      name();
      if (random_.chance(50)) {
        text_.append(random_.chance(50) ? " + " : " * ");
        number();
      }
    }
  }

  // Without the traps, the name of a function of one parameter or of a command of one operand.
  void calledWithOne() {
    if (!functions_.empty() && random_.chance(50)) {
      const Function& function =
          functions_[random_.below(static_cast<unsigned>(functions_.size()))];
      if (function.parameters == 1) {
        text_.append(function.name);
        return;
      }
    }
    text_.append(random_.pick(kUnaryCommands));
  }

  void arguments(unsigned most, int exactly = -1) {
    unsigned count = exactly >= 0 ? static_cast<unsigned>(exactly) : random_.below(most + 1);
    for (unsigned i = 0; i < count; ++i) {
      if (i > 0) text_.append(", ");
      expression(2);
    }
  }

  // Ends its own line in both forms, so a caller must not add a line break.
  void comment(int depth) {
    if (random_.chance(60)) {
      text_.append("// ");
      text_.append(random_.pick(kCommentWords));
      text_.push_back('\n');
    } else {
      text_.append("/* ");
      text_.append(random_.pick(kCommentWords));
      if (random_.chance(30)) {
        text_.push_back('\n');
        indent(depth);
        text_.append("   ");
        text_.append(random_.pick(kCommentWords));
      }
      text_.append(" */\n");
    }
  }

  // Holds at least one statement and leaves the line open after '}', so that " else" or a trailing
  // comment can follow.
  void body(int depth) {
    text_.append(" {\n");
    unsigned count = 1 + random_.below(depth < 3 ? 4 : 2);
    for (unsigned i = 0; i < count; ++i) statement(depth + 1);
    indent(depth);
    text_.push_back('}');
  }

  void statement(int depth) {
    if (random_.chance(15)) {
      indent(depth);
      comment(depth);
    }
    indent(depth);
    // Deeper bodies hold mostly simple statements, so that nesting stays realistic.
    unsigned form = random_.below(depth < 4 ? 20 : 10);
    switch (form) {
      case 0:
      case 1:
      case 2:
        text_.append("var ");
        name(false, depth);
        text_.append(" = ");
        expression();
        text_.append(";");
        break;
      case 3:
        text_.append("var ");
        name(false, depth);
        text_.append(";");
        break;
      case 4:
      case 5:
        assigned(depth);
        text_.append(" = ");
        value();
        text_.append(";");
        break;
      case 6:
      case 7:
        if (clean() && !functions_.empty() && random_.chance(50)) {
          const Function& function =
              functions_[random_.below(static_cast<unsigned>(functions_.size()))];
          text_.append(function.name);
          text_.push_back('(');
          arguments(3, static_cast<int>(function.parameters));
        } else {
          name();
          text_.push_back('(');
          arguments(3);
        }
        text_.append(");");
        break;
      case 8:
        text_.append("$");
        text_.append(random_.pick(kCommands));
        text_.push_back('(');
        arguments(1);
        text_.append(")(");
        arguments(2);
        text_.append(");");
        break;
      case 9:
        text_.append("return ");
        expression();
        text_.append(";");
        break;
      case 10:
        text_.append("sqf: hint ");
        string();
        text_.append("; ");
        name();
        text_.append(" = time;");
        text_.append(" sqf");
        break;
      case 11:
      case 12:
        text_.append("if ");
        expression();
        body(depth);
        if (random_.chance(40)) {
          text_.append(" else");
          body(depth);
        }
        break;
      case 13:
        text_.append("while ");
        expression();
        body(depth);
        break;
      case 14:
        if (clean()) {
          // The loop variable, counted up in the loop's own parts.
          text_.append("for var ");
          size_t start = text_.size();
          name(true, depth + 1);
          std::string variable = text_.substr(start);
          text_.append(" = 0; ").append(variable).append(" < ");
          number();
          text_.append("; ").append(variable).append(" = ").append(variable).append(" + 1;");
          body(depth);
          break;
        }
        if (random_.chance(70)) {
          text_.append("for var ");
          name(true);
        } else {
          text_.append("for ");
          name();
        }
        text_.append(" = 0; ");
        name();
        text_.append(" < ");
        number();
        text_.append("; ");
        name();
        text_.append(" = ");
        name();
        text_.append(" + 1;");
        body(depth);
        break;
      case 15:
        text_.append("each ");
        name();
        body(depth);
        break;
      case 16:
        switchStatement(depth);
        break;
      case 17:
        function(depth);
        break;
      default:
        assigned(depth);
        text_.append(" = ");
        value();
        text_.append(";");
        break;
    }
    if (random_.chance(10)) {
      text_.push_back(' ');
      comment(depth);
    } else {
      text_.push_back('\n');
    }
  }

  // The name an assignment sets: without the traps, a global one inside a function.
  void assigned(int depth) { name(false, depth, functionDepth_ > 0); }

  void switchStatement(int depth) {
    text_.append("switch ");
    name();
    text_.append(" {\n");
    // Only a label with another after it may go without statements, so the last always has a body
    // to share.
    unsigned labels = 1 + random_.below(4);
    for (unsigned i = 0; i < labels; ++i) {
      indent(depth + 1);
      text_.append("case ");
      if (random_.chance(50)) {
        number();
      } else {
        string();
      }
      text_.append(":\n");
      // Some labels share the body of the label after them.
      if (i + 1 < labels && random_.chance(20)) continue;
      unsigned count = 1 + random_.below(2);
      for (unsigned s = 0; s < count; ++s) statement(depth + 2);
    }
    if (random_.chance(60)) {
      indent(depth + 1);
      text_.append("default:\n");
      statement(depth + 2);
    }
    indent(depth);
    text_.push_back('}');
  }

  void function(int depth) {
    if (depth == 0) indentWithTabs_ = random_.chance(25);
    text_.append("func ");
    functionName();
    text_.push_back('(');
    unsigned parameters = random_.below(4);
    if (clean()) functions_.back().parameters = parameters;
    for (unsigned i = 0; i < parameters; ++i) {
      if (i > 0) text_.append(", ");
      name(true);
    }
    text_.push_back(')');
    ++functionDepth_;
    body(depth);
    --functionDepth_;
    if (depth == 0) text_.push_back('\n');
  }

  struct Function {
    std::string name;
    unsigned parameters;
  };

  Random random_;
  std::string& text_;
  Traps traps_;
  bool indentWithTabs_ = false;
  int functionDepth_ = 0;
  // Without the traps: the functions defined so far, which calls may name.
  std::vector<Function> functions_;
};

// Whole top-level statements until `text` holds at least `bytes` bytes.
inline std::string generateProgram(size_t bytes, uint64_t seed, Traps traps = Traps::With) {
  std::string text;
  // The last statement usually runs past `bytes`; the extra room makes a reallocation for it
  // unlikely.
  text.reserve(bytes + 4096);
  // These 32 bytes count towards the size, so a request for 32 or fewer gives this line alone.
  text.append("// Generated benchmark program.\n");
  Generator generator(seed, text, traps);
  while (text.size() < bytes) generator.topLevelStatement();
  return text;
}

}  // namespace orvbench
