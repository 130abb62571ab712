#include "orv/parser.h"

#include <charconv>

#include "orv/parserHelper.h"

namespace orv {

namespace {

// Number of bodies open at once; the top-level statement list is 0.
thread_local int nestingDepth = 0;

bool atClosingToken() { return accept("}") || accept("case") || accept("default"); }

// Whether the current token could be one of the statement keywords, judged by its first byte, so
// that a statement starting with a name or a delimiter skips the nine tests.
bool mayBeStatementKeyword() {
  if (end()) return false;
  std::string_view text = get().token;
  return !text.empty() && std::string_view("vifwsre").find(text[0]) != std::string_view::npos;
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
  // The SQF text comes out about as long as the token listing: room for it at once spares the
  // copies (and fresh pages) of growing it step by step.
  out.reserve(token.listing().size() + token.listing().size() / 8);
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
    if (!mayBeStatementKeyword()) {
      parseStatement();
    } else if (accept("var")) {
      parseVar();
    } else if (accept("if")) {
      parseIf();
    } else if (accept("while")) {
      parseWhile();
    } else if (accept("switch")) {
      parseSwitch();
    } else if (accept("for")) {
      parseFor();
    } else if (accept("each")) {
      parseForeach();
    } else if (accept("func")) {
      parseFunction();
    } else if (accept("return")) {
      parseReturn();
    } else if (accept("sqf")) {
      parseSqf();
    } else {
      parseStatement();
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
    Token current = get();
    if (tokenEqual(",", current) || tokenEqual(":", current) || tokenEqual(";", current) ||
        tokenEqual("{", current) || tokenEqual("}", current)) {
      break;
    }
    if (openingBrackets == 0 && tokenEqual(")", current)) break;
    if (out) {
      appendOut(current.token);
    } else {
      output.append(current.token);
    }
    if (tokenEqual("(", current)) {
      ++openingBrackets;
    } else if (tokenEqual(")", current)) {
      --openingBrackets;
    }
    next();
  }
  return output;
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
