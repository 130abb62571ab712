#include "orv/parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "orv/base/prefault.h"
#include "orv/commandForms.h"
#include "orv/expressionWriter.h"
#include "orv/lexicalRules.h"
#include "orv/parserHelper.h"
#include "orv/sqfDraft.h"

namespace orv {

namespace {

// Bodies currently open; the top-level statement list is 0.
thread_local int nestingDepth = 0;

// Engine SQF has no `return`: a function's value is its last statement's, and a return from
// anywhere else leaves with breakOut to a scope that the function body names first, inside a
// `call {…}` of its own, so that a breakOut from an inner body keeps the caller's pending operands.
// A return belongs to the innermost function body (the whole file outside functions, named on its
// first line); whether that body needs a scope name is known only once a return is read, so each
// body notes a place for it, filled in at the end.
struct ReturnScope {
  int depth;          // nestingDepth of the body's own statement list
  DraftNotes* notes;  // the part that holds the body
  size_t insertion;   // its place for the scope name, in notes->insertions
  bool breakOut;      // a return in it leaves by breakOut
};
thread_local ReturnScope returnScope{0, nullptr, 0, false};
constexpr std::string_view kBreakOut = "breakOut \"orv_return\";\n";

// The draft of the current translation (SqfDraft): the main part is `out`; engine SQF writes the
// top-level functions that follow another top-level statement to `side`, which goes in first.
thread_local DraftNotes mainNotes;
thread_local DraftNotes sideNotes;
thread_local constinit DraftNotes* notes = nullptr;  // the part being written
thread_local std::string side;
thread_local bool sideStarted = false;
// The names of pending calls, the functions defined so far, and the run's.
thread_local std::string callNames;
thread_local FunctionNames defined;
thread_local const RunFunctions* runFunctions = nullptr;
thread_local ExpressionWriter writer;
// The pending calls of an expression taken in collect mode (engine SQF), placed in its text.
thread_local std::vector<PendingCall> collectedCalls;
// The functions this translation defines, when asked for.
thread_local bool noteFunctions = false;
thread_local std::vector<FunctionDefinition> definitions;
thread_local std::vector<CallSite> callSites;

// Where the final SQF of the last translation holds its blocks and naming braces.
thread_local ShapeEdits finalShape;

// A name that SQF keeps local to its scope: "_" and then letters, digits and "_".
bool isLocalName(std::string_view text) {
  if (text.size() < 2 || text[0] != '_') return false;
  bool local = true;
  for (char c : text.substr(1)) local &= isIdentifierCharacter(static_cast<unsigned char>(c));
  return local;
}

// Engine SQF writes the top-level statements to the main part, except top-level functions once
// another statement has been written: those go to the side part, which goes in where the first
// other statement started.
// The parts, as pointers: a thread_local with a destructor is reached through an init check at
// each use, and this runs per top-level statement.
thread_local constinit std::string* mainText = nullptr;
thread_local constinit std::string* sideText = nullptr;
thread_local constinit DraftNotes* mainPart = nullptr;
thread_local constinit DraftNotes* sidePart = nullptr;
void writeTopLevelTo(bool function) {
  if (function && sideStarted) {
    outText = sideText;
    notes = sidePart;
    return;
  }
  if (!function && !sideStarted) {
    sideStarted = true;
    mainPart->insertions.push_back({mainText->size(), Insertion::Kind::Side});
  }
  outText = mainText;
  notes = mainPart;
}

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

// What a one-byte token is to an expression in engine SQF: a bit each, tested one by one (a
// switch on them would compile to a jump table, whose target the processor seldom guesses).
constexpr uint8_t kPlain = 0;
constexpr uint8_t kStop = 1;
constexpr uint8_t kOpen = 2;
constexpr uint8_t kClose = 4;
constexpr uint8_t kComma = 8;
constexpr uint8_t kOperator = 16;
constexpr uint8_t kDollar = 32;
constexpr std::array<uint8_t, 256> kExpressionRoles = [] {
  std::array<uint8_t, 256> roles{};
  for (char c : std::string_view(":;{}")) roles[static_cast<unsigned char>(c)] = kStop;
  roles['('] = kOpen;
  roles[')'] = kClose;
  roles[','] = kComma;
  roles['&'] = kOperator;
  roles['|'] = kOperator;
  roles['$'] = kDollar;
  return roles;
}();

// The depth of "[" after tokens [from, to), from `depth`. Token texts stand one after another in
// the list's buffer (each with a line feed), so one pass over those bytes finds most ranges free of
// brackets.
int64_t bracketsAfterTokens(int64_t from, int64_t to, int64_t depth) {
  if (from >= to) return depth;
  const char* begin = (*tokens)[static_cast<size_t>(from)].token.data();
  std::string_view last = (*tokens)[static_cast<size_t>(to - 1)].token;
  if (!hasBrackets(std::string_view(begin, static_cast<size_t>(last.data() + last.size() - begin))))
    return depth;
  for (int64_t i = from; i < to; ++i)
    depth = bracketsAfter((*tokens)[static_cast<size_t>(i)].token, depth);
  return depth;
}

// Engine SQF of the tokens up to the next stop token, written at the end of `sink` with its
// pending calls noted in `calls`. A "," stops the expression only outside its "(" and "[": the
// "[" are counted (in the tokens' texts, outside strings) only when a "," needs them. With
// `takeFirst` the first token belongs to the expression whatever it is, as an assignment's value.
// From the first `$` on, the tokens are parsed the same but written at the end, with the
// `$cmd(left)(right)` forms among them in SQF shape (CommandForms).
// The rest of an expression from its first token that means more than its text: the tokens
// [first, tokenIndex) are written already, plain.
[[gnu::noinline]] void engineExpressionFrom(std::string& sink, std::vector<PendingCall>& calls,
                                            int64_t first, int64_t squaresFrom,
                                            int64_t afterFirst) {
  int64_t openingBrackets = 0;
  int64_t squares = 0;  // "[" open in the tokens before `squaresFrom`
  CommandForms forms;
  // The writer starts at the first token that needs it.
  ExpressionWriter* write = nullptr;
  auto writing = [&]() -> ExpressionWriter& {
    if (write == nullptr) {
      write = &writer;  // a thread_local with a destructor: looked up once here
      write->start(*tokens, first, sink, calls);
    }
    return *write;
  };
  for (;;) {
    if (!haveToken()) failNoMoreTokens(tokenIndex == afterFirst ? ";" : "");
    std::string_view text = (*tokens)[static_cast<size_t>(tokenIndex)].token;
    uint8_t role =
        text.size() == 1 ? kExpressionRoles[static_cast<unsigned char>(text[0])] : kPlain;
    if (role == kPlain) {
      if (forms.active()) {
        forms.take(tokenIndex, text, openingBrackets);
      } else if (write != nullptr) {
        write->plain(text);
      } else {
        sink.append(text);
      }
      next();
      continue;
    }
    if ((role & kStop) != 0) break;
    int64_t depth = openingBrackets;
    if ((role & kOpen) != 0) {
      ++openingBrackets;
      if (!forms.active()) writing().openParen(tokenIndex);
    } else if ((role & kClose) != 0) {
      if (openingBrackets == 0) break;
      --openingBrackets;
      if (!forms.active()) writing().closeParen();
    } else if ((role & kComma) != 0) {
      if (openingBrackets == 0) {
        squares = bracketsAfterTokens(squaresFrom, tokenIndex, squares);
        squaresFrom = tokenIndex + 1;
        if (squares == 0) break;
      }
      if (!forms.active()) writing().comma();
    } else if ((role & kOperator) != 0) {
      if (!forms.active()) writing().ampersandOrBar(tokenIndex, text);
    }
    if (forms.active() || (role & kDollar) != 0) forms.take(tokenIndex, text, depth);
    next();
  }
  if (forms.active()) forms.write(*tokens, tokenIndex, writing());
  if (write != nullptr) write->finish();
}

// The common expression, plain text to its stop token, costs no more than in literal SQF; the
// first token that means more hands the rest to engineExpressionFrom.
void engineExpression(std::string& sink, std::vector<PendingCall>& calls, bool takeFirst) {
  const int64_t first = tokenIndex;
  int64_t squaresFrom = tokenIndex;
  // An assignment whose list ends right after its first token fails as literal SQF's does.
  const int64_t afterFirst = takeFirst ? tokenIndex + 1 : -1;
  if (takeFirst) {
    std::string_view text = get().token;
    if (text.size() == 1 && (endsExpression(text[0]) || text[0] == ')')) {
      sink.append(text);
      next();
      squaresFrom = tokenIndex;
    }
  }
  for (;;) {
    if (!haveToken()) failNoMoreTokens(tokenIndex == afterFirst ? ";" : "");
    std::string_view text = (*tokens)[static_cast<size_t>(tokenIndex)].token;
    uint8_t role =
        text.size() == 1 ? kExpressionRoles[static_cast<unsigned char>(text[0])] : kPlain;
    if (role != kPlain) {
      if ((role & kStop) != 0) return;
      break;
    }
    sink.append(text);
    next();
  }
  engineExpressionFrom(sink, calls, first, squaresFrom, afterFirst);
}

// A function's parameter list in engine SQF: `params ["_a", "_b"];` binds the local names (and
// makes them the call's own); any other name stays a global, `n = param [0];`. Both take a call's
// one argument that is not an array as its first. The list is read as literal SQF reads it.
thread_local std::vector<std::string_view> parameterNames;
void bindParameters(std::string_view function, int64_t nameToken) {
  std::vector<std::string_view>& names = parameterNames;  // thread_locals: looked up once
  names.clear();
  if (!accept("{")) {
    while (!accept(")")) {
      names.push_back(get().token);
      next();
      if (!accept(")")) expect(",");
    }
  }
  defined.add(function);
  if (noteFunctions) {
    definitions.push_back(
        {std::string(function), std::vector<std::string>(names.begin(), names.end()), nameToken});
  }
  std::string& text = outBuffer();
  size_t locals = 0;  // the parameters up to the last local one
  bool globals = false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (isLocalName(names[i])) {
      locals = i + 1;
    } else {
      globals = true;
    }
  }
  if (locals > 0) {
    text.append("params [");
    for (size_t i = 0; i < locals; ++i) {
      if (i > 0) text.append(", ");
      text.push_back('"');
      if (isLocalName(names[i])) text.append(names[i]);
      text.push_back('"');
    }
    text.append("];\n");
  }
  if (!globals) return;
  for (size_t i = 0; i < names.size(); ++i) {
    if (isLocalName(names[i])) continue;
    char digits[24];
    auto [digitsEnd, error] = std::to_chars(digits, digits + sizeof digits, i);
    (void)error;
    text.append(names[i]);
    text.append(" = param [");
    text.append(digits, static_cast<size_t>(digitsEnd - digits));
    text.append("];\n");
  }
}

}  // namespace

std::string Parse(const TokenList& token) {
  return Parse(token, TranslateOptions{});
}

const ShapeEdits& lastShapeEdits() {
  return finalShape;
}

std::vector<FunctionDefinition>& lastFunctions() {
  return definitions;
}

const std::vector<CallSite>& lastCallSites() {
  return callSites;
}

namespace {

// Translates the whole list into the draft's parts.
void translate(const TokenList& token, const TranslateOptions& options) {
  initParser(token, options);
  reserveOut(token.expectedListingSize());
  outText = &out;
  mainText = &out;
  sideText = &side;
  mainPart = &mainNotes;
  sidePart = &sideNotes;
  nestingDepth = 0;
  mainNotes.clear();
  sideNotes.clear();
  notes = &mainNotes;
  side.clear();
  // Room for all of it: untouched pages cost nothing, and it never moves.
  if (side.capacity() < out.capacity()) {
    side.reserve(out.capacity());
    preferLargePages(side.data(), side.capacity());
  }
  sideStarted = false;
  callNames.clear();
  defined.clear();
  collectedCalls.clear();
  runFunctions = options.functions;
  callSites.clear();
  writer.bind(defined, options.functions, callNames, options.noteCalls ? &callSites : nullptr);
  noteFunctions = options.noteFunctions;
  definitions.clear();
  // The file's own scope name goes first, if a return outside any function needs it.
  if (engineMode) mainNotes.insertions.push_back({0, Insertion::Kind::None});
  returnScope = {0, &mainNotes, 0, false};
  while (!end()) {
    parseBlock();
    // The top-level list stops early only at a closing token that nothing opened.
    if (!end()) failUnexpected();
  }
  outText = &out;
  notes = &mainNotes;
  if (returnScope.breakOut) mainNotes.insertions[0].kind = Insertion::Kind::ScopeName;
}

}  // namespace

std::string Parse(const TokenList& token, const TranslateOptions& options) {
  translate(token, options);
  if (engineMode) {
    finalShape = finishSqf(out, side, mainNotes, sideNotes, callNames, defined, runFunctions);
  } else {
    finalShape = std::move(mainNotes.shape);
  }
  return std::move(out);
}

std::vector<std::string> lastOutsideNames(const TokenList& token) {
  FunctionNames seen;
  std::vector<std::string> found;
  for (const CallSite& site : callSites) {
    std::string_view text = token[static_cast<size_t>(site.nameToken)].token;
    std::string_view name = text.substr(text.size() - endingName(text));
    if (defined.contains(name) || seen.contains(name)) continue;
    seen.add(name);
    found.emplace_back(name);
  }
  return found;
}

// ---- Statement lists and simple statements -----------------------------------------------------

// Statements until the tokens end or a closing token, which is left for the construct that opened
// the list. A loop, so that long lists need no stack.
void parseBlock() {
  do {
    Statement statement = statementAt();
    if (nestingDepth == 0 && engineMode) writeTopLevelTo(statement == Statement::Func);
    switch (statement) {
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
  if (engineMode) {
    // The value is a whole expression; its first token is taken whatever it is, as in literal
    // SQF, so that every assignment literal SQF translates reads the same.
    expect("=");
    appendOut(" = ");
    engineExpression(outBuffer(), notes->calls, true);
    expect(";");
    appendOut(";\n");
    return;
  }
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
  if (engineMode && isLocalName(name.token)) {
    // `private`: a local name then belongs to this scope, not to a caller's of the same name.
    next();
    std::string& text = outBuffer();
    if (accept("=")) {
      next();
      text.append("private ").append(name.token).append(" = ");
      parseExpression(true);
    } else {
      text.append("private \"").append(name.token).append("\"");
    }
    outBuffer().append(";\n");
    expect(";");
    return;
  }
  if (tokenEqual("}", name)) notes->shape.namingBraces.push_back(outBuffer().size());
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
    size_t firstCall = notes->calls.size();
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
      outBuffer().insert(value, 1, '(');  // moves only the value's text, and its pending calls
      for (size_t k = firstCall; k < notes->calls.size(); ++k) {
        PendingCall& call = notes->calls[k];
        ++call.open;
        if (call.close != kOpenCall) ++call.close;
      }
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
  if (outBuffer().size() > start) notes->shape.blocks.push_back({start, outBuffer().size()});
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
  if (accept("var")) {
    next();
    // A local loop variable is the loop's own.
    if (engineMode && haveToken() && isLocalName(get().token)) appendOut("private ");
  }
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
  std::vector<PendingCall> calls = std::move(collectedCalls);
  collectedCalls.clear();
  expect("{");
  appendOut("{\n");
  parseBody();
  expect("}");
  appendOut("} forEach (");
  // The collection is written after the body, and its pending calls with it.
  size_t at = outBuffer().size();
  for (PendingCall& call : calls) {
    call.open += at;
    if (call.close != kOpenCall) call.close += at;
    notes->calls.push_back(call);
  }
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
      if (engineMode) {
        // A label of more than one token goes in parentheses: `case a >= 1` is `(case a) >= 1`.
        size_t open = outBuffer().size() + 5;
        appendOut("case (");
        int64_t first = tokenIndex;
        parseExpression(true);
        if (tokenIndex - first > 1) {
          appendOut(")");
        } else {
          outBuffer().erase(open, 1);  // moves one token's text at most
        }
      } else {
        appendOut("case ");
        parseExpression(true);
      }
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
  int64_t nameToken = tokenIndex;
  appendOut(name.token);
  appendOut(" = {\n");
  next();
  expect("(");
  if (engineMode) {
    bindParameters(name.token, nameToken);
  } else {
    parseFunctionParameter();
  }
  expect(")");
  expect("{");
  ReturnScope outer = returnScope;
  if (engineMode) {
    // Its body's place for a scope name, if a return in it leaves by breakOut.
    notes->insertions.push_back({outBuffer().size(), Insertion::Kind::None});
    returnScope = {nestingDepth + 1, notes, notes->insertions.size() - 1, false};
  }
  parseBody();
  expect("}");
  if (returnScope.breakOut) {
    returnScope.notes->insertions[returnScope.insertion].kind = Insertion::Kind::WrapOpen;
    notes->insertions.push_back({outBuffer().size(), Insertion::Kind::WrapClose});
  }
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
// Engine SQF reads a "," inside the expression's "(" or "[" as part of it, and writes the tokens
// through the ExpressionWriter (engineExpression).
std::string parseExpression(bool out) {
  if (engineMode) {
    if (out) {
      engineExpression(outBuffer(), notes->calls, false);
      return {};
    }
    std::string collected;
    collectedCalls.clear();
    engineExpression(collected, collectedCalls, false);
    return collected;
  }
  int64_t openingBrackets = 0;
  std::string output;
  for (;;) {
    // One lookup per step. At the end of the list no stop token can match, so calling get() first
    // fails just as it would after the tests.
    std::string_view text = get().token;
    if (text.size() == 1) {
      // Only one-byte tokens stop the expression or change its depth.
      char c = text[0];
      bool stop = endsExpression(c);
      if (c == '(') {
        ++openingBrackets;
      } else if (c == ')') {
        stop = openingBrackets == 0;
        if (!stop) --openingBrackets;
      }
      if (stop) break;
    }
    if (out) {
      appendOut(text);
    } else {
      output.append(text);
    }
    next();
  }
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
