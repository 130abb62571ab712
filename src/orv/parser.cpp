#include "orv/parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "orv/commandForms.h"
#include "orv/lexicalRules.h"
#include "orv/parserHelper.h"

namespace orv {

namespace {

// Bodies currently open; the top-level statement list is 0.
thread_local int nestingDepth = 0;

// Engine SQF has no `return`: a function's value is its last statement's, and a return from
// anywhere else leaves with breakOut to a scope that the function body names first. A return
// belongs to the innermost function body (the whole file outside functions); whether that body
// needs a scope name is known only once a return is read, so the insertion offsets are collected
// and the lines inserted once, at the end.
struct ReturnScope {
  int depth;      // nestingDepth of the body's own statement list
  size_t start;   // where the body's text starts in the output
  bool breakOut;  // a return in it leaves by breakOut
};
thread_local ReturnScope returnScope{0, 0, false};
thread_local std::vector<size_t> scopeNameAt;
constexpr std::string_view kScopeName = "scopeName \"orv_return\";\n";
constexpr std::string_view kBreakOut = "breakOut \"orv_return\";\n";

// The blocks and naming braces of the current translation, for lastShapeEdits().
thread_local ShapeEdits shapeEdits;

// Whether the current token ends a statement list: "}", "case" or "default". One lookup; the
// length picks the candidate before a compare.
bool atClosingToken() {
  if (end()) return false;
  std::string_view text = get().token;
  switch (text.size()) {
    case 1:
      return text[0] == '}';
    case 4:
      return text == "case";
    case 7:
      return text == "default";
    default:
      return false;
  }
}

enum class Statement { Other, Var, If, While, Switch, For, Each, Func, Return, Sqf };

// Which statement the current token starts: its first byte and length pick the only keyword it
// can be, and one compare settles it.
Statement statementAt() {
  if (end()) return Statement::Other;
  std::string_view text = get().token;
  if (text.size() < 2) return Statement::Other;
  auto is = [text](std::string_view keyword, Statement statement) {
    return text == keyword ? statement : Statement::Other;
  };
  switch (text[0]) {
    case 'v':
      return is("var", Statement::Var);
    case 'i':
      return is("if", Statement::If);
    case 'w':
      return is("while", Statement::While);
    case 's':
      return text.size() == 3 ? is("sqf", Statement::Sqf) : is("switch", Statement::Switch);
    case 'f':
      return text.size() == 3 ? is("for", Statement::For) : is("func", Statement::Func);
    case 'e':
      return is("each", Statement::Each);
    case 'r':
      return is("return", Statement::Return);
    default:
      return Statement::Other;
  }
}

// A construct's body: a statement list one level deeper.
void parseBody() {
  if (++nestingDepth > kMaxNesting) failNestingTooDeep();
  parseBlock();
  --nestingDepth;
}

// Inserts a scope name line at every offset in scopeNameAt, moving each range of the output once:
// a return deep inside nested functions costs no more than one at the top.
void insertScopeNames() {
  if (scopeNameAt.empty()) return;
  std::sort(scopeNameAt.begin(), scopeNameAt.end());
  // Text at or after an offset moves by the lines inserted up to it.
  auto moved = [](size_t at) {
    auto before = std::upper_bound(scopeNameAt.begin(), scopeNameAt.end(), at);
    return at + static_cast<size_t>(before - scopeNameAt.begin()) * kScopeName.size();
  };
  for (ShapeEdits::Range& block : shapeEdits.blocks) block = {moved(block.begin), moved(block.end)};
  for (size_t& brace : shapeEdits.namingBraces) brace = moved(brace);
  std::string& text = outBuffer();
  size_t end = text.size();
  text.resize(end + scopeNameAt.size() * kScopeName.size());
  for (size_t k = scopeNameAt.size(); k-- > 0;) {
    size_t at = scopeNameAt[k];
    size_t shift = (k + 1) * kScopeName.size();
    std::memmove(text.data() + at + shift, text.data() + at, end - at);
    std::memcpy(text.data() + at + shift - kScopeName.size(), kScopeName.data(), kScopeName.size());
    end = at;
  }
}

// An operand list of a built-in command call in engine SQF: one argument goes in parentheses,
// several in brackets, none not at all, and which it is shows only at the list's end. So `lead`
// and "(" are written first, and closeOperands fixes the bracket or removes both. Returns where the
// lead starts.
size_t openOperands(std::string_view lead) {
  size_t at = outBuffer().size();
  appendOut(lead);
  appendOut("(");
  return at;
}
// Returns whether the list was kept.
bool closeOperands(size_t at, std::string_view lead, size_t arguments) {
  std::string& text = outBuffer();
  if (arguments == 0) {
    text.resize(at);
    return false;
  }
  if (arguments > 1) text[at + lead.size()] = '[';
  text.push_back(arguments > 1 ? ']' : ')');
  return true;
}

}  // namespace

std::string Parse(const TokenList& token) {
  return Parse(token, TranslateOptions{});
}

const ShapeEdits& lastShapeEdits() {
  return shapeEdits;
}

std::string Parse(const TokenList& token, const TranslateOptions& options) {
  initParser(token, options);
  reserveOut(token.expectedListingSize());
  nestingDepth = 0;
  returnScope = {0, 0, false};
  scopeNameAt.clear();
  shapeEdits.clear();
  while (!end()) {
    parseBlock();
    // The top-level list stops early only at a closing token that nothing opened.
    if (!end()) failUnexpected();
  }
  if (returnScope.breakOut) scopeNameAt.push_back(0);
  insertScopeNames();
  return std::move(out);
}

// ---- Statement lists and simple statements -----------------------------------------------------

// Statements until the tokens end or a closing token, which is left for the construct that opened
// the list. A loop, so that long lists need no stack.
void parseBlock() {
  do {
    switch (statementAt()) {
      case Statement::Var:
        parseVar();
        break;
      case Statement::If:
        parseIf();
        break;
      case Statement::While:
        parseWhile();
        break;
      case Statement::Switch:
        parseSwitch();
        break;
      case Statement::For:
        parseFor();
        break;
      case Statement::Each:
        parseForeach();
        break;
      case Statement::Func:
        parseFunction();
        break;
      case Statement::Return:
        parseReturn();
        break;
      case Statement::Sqf:
        parseSqf();
        break;
      case Statement::Other:
        parseStatement();
        break;
    }
  } while (!end() && !atClosingToken());
}

void parseStatement() {
  if (atClosingToken()) return;
  Token name = get();
  next();
  if (accept("=")) {
    appendOut(name.token);
    parseAssignment();
  } else if (tokenEqual("$", name)) {
    Token command = get();
    next();
    parseBuildinFunctionCall(command.token);
  } else {
    parseFunctionCall();
    appendOut(name.token);
    appendOut(";\n");
  }
}

void parseAssignment() {
  expect("=");
  Token value = get();
  appendOut(" = ");
  appendOut(value.token);
  next();
  expect(";");
  appendOut(";\n");
}

void parseFunctionCall() {
  expect("(");
  appendOut("[");
  parseParameter();
  expect(")");
  expect(";");
  appendOut("] call ");
}

void parseBuildinFunctionCall(std::string_view name) {
  if (engineMode) {
    // (left) name (right), the operands as the command takes them.
    expect("(");
    size_t left = openOperands("");
    size_t leftArguments = parseParameter();
    expect(")");
    if (closeOperands(left, "", leftArguments)) appendOut(" ");
    expect("(");
    appendOut(name);
    size_t right = openOperands(" ");
    size_t rightArguments = parseParameter();
    expect(")");
    closeOperands(right, " ", rightArguments);
    expect(";");
    appendOut(";\n");
    return;
  }
  expect("(");
  appendOut("[");
  parseParameter();
  expect(")");
  appendOut("] ");
  expect("(");
  appendOut(name);
  appendOut(" [");
  parseParameter();
  expect(")");
  expect(";");
  appendOut("];\n");
}

void parseVar() {
  expect("var");
  Token name = get();
  if (tokenEqual("}", name)) shapeEdits.namingBraces.push_back(outBuffer().size());
  appendOut(name.token);
  next();
  if (accept("=")) {
    next();
    appendOut(" = ");
    parseExpression(true);
  }
  appendOut(";\n");
  expect(";");
}

void parseReturn() {
  if (engineMode) {
    expect("return");
    size_t value = outBuffer().size();
    parseExpression(true);
    expect(";");
    bool hasValue = outBuffer().size() > value;
    // Last in its body's own list: the bare value is the body's result.
    if (nestingDepth == returnScope.depth && (end() || accept("}"))) {
      if (hasValue) appendOut(";\n");
      return;
    }
    returnScope.breakOut = true;
    if (hasValue) {
      outBuffer().insert(value, 1, '(');  // moves only the value's text
      appendOut(") ");
    }
    appendOut(kBreakOut);
    return;
  }
  expect("return");
  appendOut("return ");
  parseExpression(true);
  expect(";");
  appendOut(";\n");
}

void parseSqf() {
  expect("sqf");
  expect(":");
  size_t start = outBuffer().size();
  while (!accept("sqf")) {
    appendOut(get().token);
    next();
  }
  if (engineMode) {
    // The text between the markers, trimmed of the blanks around it.
    std::string& text = outBuffer();
    while (text.size() > start && sqfBlockBlanks.find(text.back()) != std::string_view::npos) {
      text.pop_back();
    }
    size_t first = start;
    while (first < text.size() && sqfBlockBlanks.find(text[first]) != std::string_view::npos)
      ++first;
    text.erase(start, first - start);
  }
  if (outBuffer().size() > start) shapeEdits.blocks.push_back({start, outBuffer().size()});
  appendOut("\n");
  expect("sqf");
}

// ---- Conditionals and loops --------------------------------------------------------------------

void parseIf() {
  expect("if");
  appendOut("if (");
  parseExpression(true);
  appendOut(") then {\n");
  expect("{");
  parseBody();
  expect("}");
  if (accept("else")) {
    next();
    expect("{");
    appendOut("} else {\n");
    parseBody();
    expect("}");
  }
  appendOut("};\n");
}

void parseWhile() {
  expect("while");
  appendOut("while {");
  parseExpression(true);
  appendOut("} do {\n");
  expect("{");
  parseBody();
  expect("}");
  appendOut("};\n");
}

void parseFor() {
  expect("for");
  appendOut("for [{");
  if (accept("var")) next();
  parseExpression(true);
  expect(";");
  appendOut("}, {");
  parseExpression(true);
  expect(";");
  appendOut("}, {");
  parseExpression(true);
  expect(";");
  appendOut("}] do {\n");
  expect("{");
  parseBody();
  expect("}");
  appendOut("};\n");
}

void parseForeach() {
  expect("each");
  std::string expr = parseExpression(false);
  expect("{");
  appendOut("{\n");
  parseBody();
  expect("}");
  appendOut("} forEach (");
  appendOut(expr);
  appendOut(");\n");
}

// ---- Switch ------------------------------------------------------------------------------------

void parseSwitch() {
  expect("switch");
  appendOut("switch (");
  parseExpression(true);
  appendOut(") do {\n");
  expect("{");
  parseSwitchBlock();
  expect("}");
  appendOut("};\n");
}

// The labels of a switch body with their case bodies, in sequence. Anything that is not a label
// ends the sequence untouched; parseSwitch then requires the closing brace.
//
// Consecutive labels share the last one's body. Literal SQF writes a label without a body as is;
// engine SQF writes SQF's fall-through `case v;` for a case before a case, and an empty body for
// any other label without one: a `default` is not a case and is never entered by falling
// through, so a case before it cannot share its body.
void parseSwitchBlock() {
  for (;;) {
    if (accept("case")) {
      expect("case");
      appendOut("case ");
      parseExpression(true);
      expect(":");
      if (accept("case")) {
        appendOut(engineMode ? ";\n" : ":\n");
      } else if (accept("}")) {
        appendOut(engineMode ? ":\n{\n};\n" : ":\n");
      } else {
        appendOut(":\n{\n");
        parseBody();
        appendOut("};\n");
      }
    } else if (accept("default")) {
      expect("default");
      expect(":");
      appendOut(engineMode ? "default {\n" : "default:\n");
      if (accept("}")) {
        if (engineMode) appendOut("};\n");
      } else {
        if (!engineMode) appendOut("{\n");
        parseBody();
        appendOut("};\n");
      }
    } else {
      return;
    }
  }
}

// ---- Function definitions ----------------------------------------------------------------------

void parseFunction() {
  expect("func");
  Token name = get();
  appendOut(name.token);
  appendOut(" = {\n");
  next();
  expect("(");
  parseFunctionParameter();
  expect(")");
  expect("{");
  ReturnScope outer = returnScope;
  returnScope = {nestingDepth + 1, outBuffer().size(), false};
  parseBody();
  expect("}");
  if (returnScope.breakOut) scopeNameAt.push_back(returnScope.start);
  returnScope = outer;
  appendOut("};\n");
}

void parseFunctionParameter() {
  if (accept("{")) return;
  int64_t i = 0;
  while (!accept(")")) {
    Token name = get();
    next();
    char digits[24];
    auto [digitsEnd, error] = std::to_chars(digits, digits + sizeof digits, i);
    (void)error;
    appendOut(name.token);
    appendOut(" = _this select ");
    appendOut(std::string_view(digits, static_cast<size_t>(digitsEnd - digits)));
    appendOut(";\n");
    ++i;
    if (!accept(")")) expect(",");
  }
}

// ---- Expressions and argument lists ------------------------------------------------------------

// The tokens up to the next stop token: "," ":" ";" "{" "}" always, ")" only when it closes no
// "(" of this expression. The stop token is left at the cursor.
//
// In engine SQF, tokens from the first `$` on are parsed the same but written at the end, with the
// `$cmd(left)(right)` forms among them in SQF shape (CommandForms).
std::string parseExpression(bool out) {
  int64_t openingBrackets = 0;
  std::string output;
  CommandForms forms;
  for (;;) {
    // One lookup per step. At the end of the list no stop token can match, so calling get() first
    // fails just as it would after the tests.
    std::string_view text = get().token;
    int64_t depth = openingBrackets;
    bool dollar = false;
    if (text.size() == 1) {
      // Only one-byte tokens stop the expression or change its depth.
      char c = text[0];
      bool stop = endsExpression(c);
      if (c == '(') {
        ++openingBrackets;
      } else if (c == ')') {
        stop = openingBrackets == 0;
        if (!stop) --openingBrackets;
      } else if (c == '$') {
        dollar = true;
      }
      if (stop) break;
    }
    if (forms.active() || (dollar && engineMode)) {
      forms.take(tokenIndex, text, depth);
    } else if (out) {
      appendOut(text);
    } else {
      output.append(text);
    }
    next();
  }
  if (forms.active()) forms.write(*tokens, tokenIndex, out ? outBuffer() : output);
  return output;
}

size_t parseParameter() {
  for (size_t commas = 0;; ++commas) {
    // A ")" after a comma closes a list whose last argument is empty.
    if (accept(")")) return commas == 0 ? 0 : commas + 1;
    parseExpression(true);
    if (accept(")")) return commas + 1;
    expect(",");
    appendOut(", ");
  }
}

}  // namespace orv
