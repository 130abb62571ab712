#include "orv/parser.h"

#include <charconv>

#include "orv/parserHelper.h"

namespace orv {

namespace {

// Number of bodies open at once; the top-level statement list is 0.
thread_local int nestingDepth = 0;

// Whether the current token ends a statement list: "}", "case" or "default". The token is looked
// up once; its length tells the three apart before a compare.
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

// Which statement the current token starts, from one look at it: its first byte and length name
// the only keyword it can be, and one compare settles it.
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

// A construct's body: a statement list one level deeper than the one the construct stands in.
void parseBody() {
  if (++nestingDepth > kMaxNesting) failNestingTooDeep();
  parseBlock();
  --nestingDepth;
}

}  // namespace

std::string Parse(const TokenList& token) {
  initParser(token);
  reserveOut(token.expectedListingSize());
  nestingDepth = 0;
  while (!end()) {
    parseBlock();
    // The top-level list ends early only before a closing token that nothing opened.
    if (!end()) failUnexpected();
  }
  return std::move(out);
}

// ---- Statement lists and simple statements -----------------------------------------------------

// Statements one after another until the end of the tokens or a closing token, which is left for
// the construct that opened the list. A loop, so that long lists need no stack.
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
  expect("return");
  appendOut("return ");
  parseExpression(true);
  expect(";");
  appendOut(";\n");
}

void parseSqf() {
  expect("sqf");
  expect(":");
  while (!accept("sqf")) {
    appendOut(get().token);
    next();
  }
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

// The labels of a switch body with their case bodies, one after another. Anything that is no
// label ends the sequence untouched; parseSwitch then requires the closing brace.
void parseSwitchBlock() {
  for (;;) {
    if (accept("case")) {
      expect("case");
      appendOut("case ");
      parseExpression(true);
      expect(":");
      appendOut(":\n");
      // Labels written one after another share the body of the last one.
      if (!accept("case") && !accept("}")) {
        appendOut("{\n");
        parseBody();
        appendOut("};\n");
      }
    } else if (accept("default")) {
      expect("default");
      expect(":");
      appendOut("default:\n");
      if (!accept("}")) {
        appendOut("{\n");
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
  parseBody();
  expect("}");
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
std::string parseExpression(bool out) {
  int64_t openingBrackets = 0;
  std::string output;
  for (;;) {
    // The current token is looked up once per step. At the end of the list no stop token can
    // match, so taking it first fails exactly as taking it after the tests would.
    std::string_view text = get().token;
    if (text.size() == 1) {
      // Only one-byte tokens stop the expression or change its depth.
      char c = text[0];
      if (endsExpression(c)) return output;
      if (c == '(') {
        ++openingBrackets;
      } else if (c == ')') {
        if (openingBrackets == 0) return output;
        --openingBrackets;
      }
    }
    if (out) {
      appendOut(text);
    } else {
      output.append(text);
    }
    next();
  }
}

void parseParameter() {
  for (;;) {
    if (accept(")")) return;
    parseExpression(true);
    if (accept(")")) return;
    expect(",");
    appendOut(", ");
  }
}

}  // namespace orv
