#include "orv/warnings/engineTraps.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "orv/lexicalRules.h"
#include "orv/warnings/followedTokens.h"
#include "orv/warnings/sqfCommandNames.h"

namespace orv {

namespace {

using Finding = WarningFinding;

constexpr size_t kNone = std::numeric_limits<size_t>::max();
// Up to this many functions, an unknown name is compared with each for the nearest one.
constexpr size_t kAllCandidates = 2000;

std::string quoted(std::string_view text) {
  std::string shown = "'";
  shown.append(text);
  return shown.append("'");
}

// The first letters of the keywords, as the translator matches them (in small letters).
constexpr std::array<bool, 256> kKeywordInitial = [] {
  std::array<bool, 256> initials{};
  for (std::string_view keyword : keywords) initials[static_cast<unsigned char>(keyword[0])] = true;
  return initials;
}();

bool isOneOf(std::string_view text, std::string_view characters) {
  return text.size() == 1 && byteArrayContains(characters, text[0]);
}

bool isDelimiterToken(std::string_view text) {
  return text.size() == 1 && isDelimiter(static_cast<unsigned char>(text[0]));
}

bool isNameByte(char c) {
  return isIdentifierCharacter(static_cast<unsigned char>(c));
}

// A name as a token may be one: a letter or "_", then letters, digits and "_".
bool isPlainName(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  return std::all_of(text.begin(), text.end(), isNameByte);
}

bool isLocal(std::string_view name) {
  return !name.empty() && name[0] == '_';
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldKeywordCase(a[i]) != foldKeywordCase(b[i])) return false;
  }
  return true;
}

// The edits that make one name the other, A-Z as a-z; `bound` or more once it is clear that they
// are at least that many.
size_t distance(std::string_view a, std::string_view b, size_t bound) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    size_t least = row[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      bool same = foldKeywordCase(a[i - 1]) == foldKeywordCase(b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
      least = std::min(least, row[j]);
    }
    if (least >= bound) return bound;
  }
  return row[b.size()];
}

// Whether `a` comes before `b` in the order of names, A-Z as a-z.
bool before(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return foldKeywordCase(x) < foldKeywordCase(y);
  });
}

std::string parameterList(const std::vector<std::string_view>& parameters) {
  std::string list;
  for (std::string_view parameter : parameters) {
    if (!list.empty()) list += ", ";
    list += parameter;
  }
  return list;
}

enum class Body { File, Function, If, Else, While, For, Each, Switch, Case, Other };

// Names compared and hashed as SQF compares them, A-Z as a-z.
struct FoldedHash {
  size_t operator()(std::string_view name) const {
    return static_cast<size_t>(FunctionNames::hashOf(name));
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const { return sameName(a, b); }
};

// A `_name` first set in a body, which the engine forgets at the body's end.
struct Gone {
  std::string_view name;
  size_t token;
};

struct Scope {
  Body body = Body::File;
  FunctionNames declared;  // `var`, parameters, a loop variable
  FunctionNames known;     // declared or assigned here
  std::vector<Gone> firstSet;
  // A function's or the file's scope: each name first set in a body inside it that has ended. The
  // engine has forgotten it wherever code here does not know it from a body around.
  std::vector<Gone> gone;
  FunctionNames goneNames;
  // The same names by their last byte and length (modulo 64): most reads are of none of them.
  std::bitset<256 * 64> endings;
  FunctionNames warnedUndeclared;  // a function's names warned undeclared-local
  FunctionNames warnedGone;        // and warned body-local

  void reset(Body kind) {
    body = kind;
    if (goneNames.size() != 0) endings.reset();
    // Most bodies set few names: an empty set is not cleared again.
    for (FunctionNames* names : {&declared, &known, &goneNames, &warnedUndeclared, &warnedGone}) {
      if (names->size() != 0) names->clear();
    }
    firstSet.clear();
    gone.clear();
  }
};

// A function the source defines: its name's token and its parameters.
struct Definition {
  size_t token;
  std::string_view name;
  std::vector<std::string_view> parameters;
};

// A call whose function is settled once every definition is known.
struct Call {
  size_t token;                       // the token that ends with the name
  std::string_view name;              // the name
  std::optional<uint32_t> arguments;  // none: not counted
  bool expression;                    // inside an expression: may be unknown-function
};

class TrapFinder {
 public:
  TrapFinder(const TokenList& tokens, TokenFeed* feed, const RunFunctions* run,
             std::string_view path, TrapPart part)
      : tokens_(tokens, feed), part_(part), run_(run), path_(path) {}

  std::vector<Finding> find() {
    open(Body::File);
    const bool calls = part_ == TrapPart::Calls;
    bool start = true;
    bool previousStart = false;  // the token before began a statement
    for (size_t i = 0; has(i); ++i) {
      std::string_view text = tokens_[i];
      bool statementStart = start;
      bool beforeStarted = previousStart;
      previousStart = statementStart;
      if (text.size() == 1) {
        char c = text[0];
        start = c == ';' || c == '{' || c == '}' || c == ':';
        if (calls) {
          if (c == '(') {
            call(i, beforeStarted);
          } else if (c == '$') {
            commandForm(i);
          }
        } else if (c == '{') {
          openBody(i);
        } else if (c == '}') {
          closeBody();
        }
        continue;
      }
      start = false;
      const bool initial = kKeywordInitial[static_cast<unsigned char>(text[0])];
      if (initial) {
        if (text == "sqf" && at(i + 1) == ":" && at(i - 1) != "case") {
          for (i += 2; has(i) && at(i) != "sqf"; ++i) {
          }
          start = true;
          continue;
        }
        if (text == "func" && isPlainName(at(i + 1))) {
          function(i);
          i = skipParameters(i);
          continue;
        }
      }
      if (calls) continue;
      if (statementStart) {
        if (initial) {
          if (text == "var" && has(i + 1)) {
            declare(i + 1, at(i + 1));
            ++i;
            continue;
          }
          if (text == "for") {
            i = forLoop(i);
            continue;
          }
          if (text == "if" || text == "while" || text == "each" || text == "switch") {
            pending_ = text == "if"      ? Body::If
                       : text == "while" ? Body::While
                       : text == "each"  ? Body::Each
                                         : Body::Switch;
            continue;
          }
          if ((text == "case" || text == "default") && inSwitch()) {
            label(i);
            continue;
          }
        }
        if (at(i + 1) == "=" && at(i + 2) != "=" && isPlainName(text)) {
          assign(i, text);
          ++i;
          continue;
        }
      }
      if (scopes_[frames_.back()].goneNames.size() != 0) reads(i, text);
    }
    if (calls) settleCalls();
    std::stable_sort(found_.begin(), found_.end(),
                     [](const Finding& a, const Finding& b) { return a.token < b.token; });
    return std::move(found_);
  }

 private:
  bool has(size_t i) { return tokens_.has(i); }
  std::string_view at(size_t i) { return tokens_.at(i); }

  void add(size_t token, std::string_view name, std::string message, std::string note,
           size_t noteToken = kNone, std::string tokenNote = {}) {
    found_.push_back(
        {token, name, std::move(message), std::move(note), noteToken, std::move(tokenNote)});
  }

  // Scopes are kept for reuse: `depth_` of them are open.
  Scope& open(Body body) {
    if (depth_ == scopes_.size()) scopes_.emplace_back();
    if (body == Body::Function || body == Body::File) frames_.push_back(depth_);
    Scope& scope = scopes_[depth_++];
    scope.reset(body);
    return scope;
  }
  Scope& top() { return scopes_[depth_ - 1]; }

  bool inSwitch() const {
    return depth_ > 0 &&
           (scopes_[depth_ - 1].body == Body::Switch || scopes_[depth_ - 1].body == Body::Case);
  }

  // The open scopes that code here sees: up to its function's, or to the file's.
  template <class Visit>
  bool anyVisible(Visit&& visit) {
    for (size_t k = depth_; k-- > 0;) {
      if (visit(scopes_[k])) return true;
      if (scopes_[k].body == Body::Function) break;
    }
    return false;
  }
  Scope* function() {
    for (size_t k = depth_; k-- > 0;) {
      if (scopes_[k].body == Body::Function) return &scopes_[k];
    }
    return nullptr;
  }
  bool inEach() {
    return anyVisible([](Scope& scope) { return scope.body == Body::Each; });
  }

  void openBody(size_t brace) {
    if (forBody_) {
      // The loop's scope opened at `for`, with its loop variable.
      forBody_ = false;
      pending_.reset();
      return;
    }
    Body body = Body::Other;
    if (pending_) {
      body = *pending_;
    } else if (at(brace - 1) == "else" && at(brace - 2) == "}") {
      body = Body::Else;
    }
    pending_.reset();
    Scope& scope = open(body);
    if (body == Body::Function) {
      for (std::string_view parameter : parameters_) {
        if (!isLocal(parameter)) continue;
        scope.declared.add(parameter);
        scope.known.add(parameter);
      }
    }
  }

  void closeBody() {
    if (depth_ > 0 && top().body == Body::Case) closeScope();
    if (depth_ > 1) closeScope();
  }

  void closeScope() {
    Scope& ended = scopes_[--depth_];
    if (ended.body == Body::Function || ended.body == Body::File || depth_ == 0) {
      if (ended.body == Body::Function && frames_.size() > 1) frames_.pop_back();
      return;
    }
    Scope& frame = scopes_[frames_.back()];
    for (const Gone& set : ended.firstSet) {
      if (frame.goneNames.contains(set.name)) continue;
      frame.goneNames.add(set.name);
      frame.gone.push_back(set);
      frame.endings.set(endingOf(set.name));
    }
  }

  bool knows(std::string_view name) {
    return anyVisible([name](Scope& scope) { return scope.known.contains(name); });
  }

  // `name` set here: known from now on, and first set in this body if nothing around knew it.
  void set(size_t token, std::string_view name) {
    if (!knows(name)) top().firstSet.push_back({name, token});
    top().known.add(name);
  }

  // `what` is the kind of name, for the note.
  void commandName(size_t token, std::string_view name, std::string_view what) {
    if (isLocal(name) || !isSqfCommandName(name)) return;
    std::string renamed = "my" + std::string(name);
    if (renamed[2] >= 'a' && renamed[2] <= 'z')
      renamed[2] = static_cast<char>(renamed[2] - 'a' + 'A');
    add(token, "command-name", quoted(name) + " is an SQF command; the engine refuses to assign it",
        "rename the " + std::string(what) + ", for example to " + quoted(renamed));
  }

  void declare(size_t token, std::string_view name) {
    if (!isPlainName(name)) return;
    if (!isLocal(name)) {
      commandName(token, name, "variable");
      return;
    }
    Scope& here = top();
    if (here.body != Body::File && here.body != Body::Function && !here.declared.contains(name)) {
      bool outer = false;
      for (size_t k = depth_ - 1; k-- > 0;) {
        if (scopes_[k].declared.contains(name)) {
          outer = true;
          break;
        }
        if (scopes_[k].body == Body::Function) break;
      }
      if (outer) {
        add(token, "shadow",
            "'var' declares a second " + quoted(name) +
                " that hides the one declared outside this body: that one never changes here",
            "write " + quoted(std::string(name) + " = …") + " to change it");
      }
    }
    here.declared.add(name);
    set(token, name);
  }

  void assign(size_t token, std::string_view name) {
    if (!isLocal(name)) {
      commandName(token, name, "variable");
      return;
    }
    Scope* owner = function();
    bool own = sameName(name, "_this") ||
               ((sameName(name, "_x") || sameName(name, "_forEachIndex")) && inEach());
    if (owner != nullptr && !own &&
        !anyVisible([name](Scope& scope) { return scope.declared.contains(name); }) &&
        !owner->warnedUndeclared.contains(name)) {
      owner->warnedUndeclared.add(name);
      add(token, "undeclared-local",
          quoted(name) +
              " is not declared in this function: assigning it changes a caller's variable of "
              "that name",
          "declare it with " + quoted("var " + std::string(name) + " = …"));
    }
    set(token, name);
  }

  // `func NAME ( … )`: the definition, and its name and parameters checked.
  void function(size_t func) {
    const bool calls = part_ == TrapPart::Calls;
    Definition definition{func + 1, at(func + 1), {}};
    if (!calls) commandName(func + 1, definition.name, "function");
    if (at(func + 2) == "(") {
      for (size_t i = func + 3; has(i) && !isOneOf(at(i), "){};"); ++i) {
        if (at(i) == ",") continue;
        definition.parameters.push_back(at(i));
        if (!calls) commandName(i, at(i), "parameter");
      }
    }
    if (calls) {
      definitions_.push_back(std::move(definition));
    } else {
      parameters_ = std::move(definition.parameters);
      pending_ = Body::Function;
    }
  }
  size_t skipParameters(size_t func) {
    size_t i = func + 1;
    if (at(func + 2) != "(") return i;
    for (i = func + 3; has(i) && !isOneOf(at(i), "){};"); ++i) {
    }
    return at(i) == ")" ? i : i - 1;
  }

  // `for var NAME = …; …; …; {`: the loop's scope opens here, so that its parts are in it. The
  // last token taken.
  size_t forLoop(size_t keyword) {
    open(Body::For);
    forBody_ = true;
    if (at(keyword + 1) != "var" || !has(keyword + 2)) return keyword;
    declare(keyword + 2, at(keyword + 2));
    return keyword + 2;
  }

  // `case …:` or `default:` in a switch: the label and its body are a scope until the next label.
  void label(size_t) {
    if (top().body == Body::Case) closeScope();
    open(Body::Case);
  }

  // Reads of `_name` in `text` that the engine has forgotten.
  void reads(size_t token, std::string_view text) {
    if (std::memchr(text.data(), '_', text.size()) == nullptr) return;
    const bool strings = std::memchr(text.data(), kQuote, text.size()) != nullptr;
    QuoteRule quotes;
    size_t start = kNone;
    for (size_t k = 0; k <= text.size(); ++k) {
      bool outside = k < text.size() && (!strings || quotes.take(text[k]) == QuoteRole::Outside);
      if (outside && isNameByte(text[k])) {
        if (start == kNone) start = k;
        continue;
      }
      if (start != kNone && text[start] == '_' && (start == 0 || !isNameByte(text[start - 1]))) {
        read(token, text.substr(start, k - start));
      }
      start = kNone;
    }
  }
  static size_t endingOf(std::string_view name) {
    return static_cast<size_t>(static_cast<unsigned char>(foldKeywordCase(name.back()))) * 64 +
           (name.size() & 63);
  }

  void read(size_t token, std::string_view name) {
    Scope& frame = scopes_[frames_.back()];
    if (!frame.endings.test(endingOf(name)) || !frame.goneNames.contains(name) || knows(name) ||
        frame.warnedGone.contains(name)) {
      return;
    }
    // Once a name in a function, or in the file.
    frame.warnedGone.add(name);
    size_t setAt = kNone;
    for (const Gone& gone : frame.gone) {
      if (!sameName(gone.name, name)) continue;
      setAt = gone.token;
      break;
    }
    add(token, "body-local",
        quoted(name) +
            " is read after the body that first sets it: the engine forgets it at the end of that "
            "body",
        "declare it before the body with " + quoted("var " + std::string(name) + ";"), setAt,
        "first set here");
  }

  // A "(" after a token that ends with a name: a call, unless a keyword, a command form or a
  // definition owns it.
  void call(size_t paren, bool statement) {
    if (paren == 0) return;
    std::string_view before = at(paren - 1);
    if (before.empty() || isDelimiterToken(before) || at(paren - 2) == "$" ||
        at(paren - 2) == "func" ||
        (kKeywordInitial[static_cast<unsigned char>(before[0])] &&
         stringArrayContains(keywords, before))) {
      return;
    }
    size_t length = endingName(before);
    if (length == 0) return;
    bool expression = !statement;
    if (statement && !isPlainName(before)) return;
    calls_.push_back(
        {paren - 1, before.substr(before.size() - length), arguments(paren), expression});
  }

  // The arguments between the "(" at `open` and its ")": commas outside inner brackets, plus one.
  uint32_t arguments(size_t open) {
    uint32_t commas = 0;
    bool any = false;
    int64_t parens = 0;
    int64_t squares = 0;
    for (size_t i = open + 1; has(i); ++i) {
      std::string_view text = at(i);
      if (text == "(") ++parens;
      if (text == ")" && parens-- == 0) break;
      if (isOneOf(text, ";{}")) break;
      any = true;
      if (text == "," && parens == 0 && squares == 0) ++commas;
      squares += brackets(text);
    }
    return any ? commas + 1 : 0;
  }
  // The "[" less the "]" of a token, outside strings.
  static int64_t brackets(std::string_view text) {
    if (text.find_first_of("[]") == std::string_view::npos) return 0;
    int64_t count = 0;
    QuoteRule quotes;
    for (char c : text) {
      if (quotes.take(c) != QuoteRole::Outside) continue;
      if (c == '[') ++count;
      if (c == ']') --count;
    }
    return count;
  }

  // `$call(arguments)(name)`: a call of `name` with those arguments; one array's elements count,
  // one variable's are unknown.
  void commandForm(size_t dollar) {
    if (!sameName(at(dollar + 1), "call") || at(dollar + 2) != "(") return;
    size_t close = dollar + 3;
    for (int64_t parens = 0; has(close); ++close) {
      if (at(close) == "(") ++parens;
      if (at(close) == ")" && parens-- == 0) break;
    }
    if (at(close + 1) != "(" || at(close + 3) != ")" || !isPlainName(at(close + 2))) return;
    std::optional<uint32_t> count = arguments(dollar + 2);
    if (count == 1u) {
      std::string_view first = at(dollar + 3);
      std::string_view last = at(close - 1);
      if (close == dollar + 4 && isPlainName(first)) {
        count.reset();
      } else if (!first.empty() && first[0] == '[' && !last.empty() && last.back() == ']') {
        count = elements(dollar + 3, close);
      }
    }
    calls_.push_back({close + 2, at(close + 2), count, false});
  }
  // The elements of the array written in tokens [first, end), when it is one array.
  std::optional<uint32_t> elements(size_t first, size_t end) {
    int64_t squares = 0;
    uint32_t commas = 0;
    for (size_t i = first; i < end; ++i) {
      std::string_view text = at(i);
      if (text == "," && squares == 1) ++commas;
      if (text == "(" || text == ")") {
        if (squares == 0) return std::nullopt;
        continue;
      }
      squares += brackets(text);
      if (squares == 0 && i + 1 < end) return std::nullopt;  // `[a] + [b]`: not one array
    }
    if (squares != 0) return std::nullopt;
    std::string_view only = at(first);
    if (end == first + 1) {
      std::string_view inner = only.substr(1, only.size() - 2);
      return inner.empty() ? 0 : 1;
    }
    return commas + 1;
  }

  // The functions a call may name, by name with A-Z as a-z: the source's own, then the other
  // inputs'. `alike`: every definition of the name takes as many parameters.
  struct Known {
    std::vector<std::string_view> parameters;
    size_t token = kNone;   // the source's own: its name's token
    std::string_view file;  // another input's: its path
    std::string_view name;
    bool alike = true;
  };
  static std::string folded(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = foldKeywordCase(c);
    return lower;
  }
  // Only the first definition of a name keeps its parameters; the others are counted.
  void learn(std::string_view name, const std::vector<std::string_view>& parameters, size_t token,
             std::string_view file) {
    auto [entry, added] = functions_.try_emplace(name);
    Known& known = entry->second;
    if (added) {
      known = {parameters, token, file, name, true};
    } else if (known.parameters.size() != parameters.size()) {
      known.alike = false;
    }
  }
  void learn(std::string_view name, const std::vector<std::string>& parameters,
             std::string_view file) {
    auto [entry, added] = functions_.try_emplace(name);
    Known& known = entry->second;
    if (added) {
      known = {std::vector<std::string_view>(parameters.begin(), parameters.end()), kNone, file,
               name, true};
    } else if (known.parameters.size() != parameters.size()) {
      known.alike = false;
    }
  }

  void settleCalls() {
    if (calls_.empty()) return;
    functions_.reserve(definitions_.size());
    for (const Definition& definition : definitions_) {
      learn(definition.name, definition.parameters, definition.token, {});
    }
    for (const Call& call : calls_) {
      auto found = functions_.find(call.name);
      if (found == functions_.end()) {
        bool run = run_ != nullptr && run_->defines(call.name);
        if (!run && call.expression && !isSqfCommandName(call.name)) unknown(call);
        // Another input's function, when the run knows its parameters.
        if (run && call.arguments) {
          RunFunctions::Found other = run_->definitionOf(call.name);
          if (other.definition && other.alike && other.path != path_) {
            learn(other.definition->name, other.definition->parameters, other.path);
            argumentCount(call, functions_.find(call.name)->second);
          }
        }
        continue;
      }
      const Known& known = found->second;
      if (!call.arguments || !known.alike) continue;
      argumentCount(call, known);
    }
  }

  void argumentCount(const Call& call, const Known& known) {
    const std::vector<std::string_view>& parameters = known.parameters;
    size_t wanted = parameters.size();
    if (*call.arguments == wanted) return;
    std::string takes = wanted == 0   ? "takes no arguments"
                        : wanted == 1 ? "takes 1 argument (" + parameterList(parameters) + ")"
                                      : "takes " + std::to_string(wanted) + " arguments (" +
                                            parameterList(parameters) + ")";
    std::string passes = *call.arguments == 0   ? "passes none"
                         : *call.arguments == 1 ? "passes 1"
                                                : "passes " + std::to_string(*call.arguments);
    std::string message = quoted(known.name) + " " + takes + ", this call " + passes;
    if (known.token != kNone) {
      add(call.token, "arguments", std::move(message), {}, known.token,
          quoted(known.name) + " is defined here");
    } else {
      add(call.token, "arguments", std::move(message),
          quoted(known.name) + " is defined in " + std::string(known.file));
    }
  }

  // The nearest function's name to `name`, if one is close: computed once a name.
  std::string_view nearestFunction(std::string_view name) {
    auto [cached, added] = nearest_.try_emplace(folded(name));
    if (!added) return cached->second;
    if (candidates_.empty()) {
      for (const auto& [key, known] : functions_) candidates_.push_back(known.name);
      if (run_ != nullptr)
        run_->names().forEach([this](std::string_view n) { candidates_.push_back(n); });
      std::sort(candidates_.begin(), candidates_.end(), [](std::string_view a, std::string_view b) {
        return foldKeywordCase(a[0]) < foldKeywordCase(b[0]);
      });
    }
    size_t most = std::max<size_t>(1, name.size() / 3);
    size_t best = most;
    std::string_view nearest;
    auto consider = [&](std::string_view candidate) {
      size_t longer = std::max(candidate.size(), name.size());
      if (longer - std::min(candidate.size(), name.size()) > best) return;
      size_t edits = distance(name, candidate, best + 1);
      // Of two as near, the one first in the order of names (A-Z as a-z), whatever order the
      // candidates come in.
      bool nearer = nearest.empty() ? edits <= best
                                    : edits < best || (edits == best && before(candidate, nearest));
      if (nearer) {
        best = edits;
        nearest = candidate;
      }
    };
    // Among many functions, only those with the same first letter: each unknown name then costs
    // a part of the run's functions, not all of them.
    auto from = candidates_.begin();
    auto to = candidates_.end();
    if (candidates_.size() > kAllCandidates) {
      auto byInitial = [](std::string_view a, std::string_view b) {
        return foldKeywordCase(a[0]) < foldKeywordCase(b[0]);
      };
      std::tie(from, to) = std::equal_range(from, to, name, byInitial);
    }
    for (auto at = from; at != to; ++at) consider(*at);
    cached->second = nearest;
    return nearest;
  }

  void unknown(const Call& call) {
    std::string_view nearest = nearestFunction(call.name);
    std::string note;
    if (!nearest.empty()) note = "the nearest function is " + quoted(nearest);
    add(call.token, "unknown-function",
        quoted(call.name) + " is neither a function of the run nor an SQF command: " +
            quoted(std::string(call.name) + " (…)") + " is a syntax error in the engine",
        std::move(note));
  }

  FollowedTokens tokens_;
  TrapPart part_;
  const RunFunctions* run_;
  std::string_view path_;
  std::vector<Scope> scopes_;
  size_t depth_ = 0;
  std::vector<size_t> frames_;                // the open function scopes (and the file's), by index
  std::optional<Body> pending_;               // the body that the next "{" opens
  bool forBody_ = false;                      // the next "{" is the body of the `for` already open
  std::vector<std::string_view> parameters_;  // of the function whose body comes next
  std::vector<Definition> definitions_;
  std::vector<Call> calls_;
  std::unordered_map<std::string_view, Known, FoldedHash, FoldedEqual> functions_;
  std::unordered_map<std::string, std::string_view> nearest_;
  std::vector<std::string_view> candidates_;  // every function's name, by first letter
  std::vector<Finding> found_;
};

}  // namespace

std::vector<Finding> findEngineTraps(const TokenList& tokens, TokenFeed* feed,
                                     const RunFunctions* run, std::string_view path,
                                     TrapPart part) {
  return TrapFinder(tokens, feed, run, path, part).find();
}

}  // namespace orv
