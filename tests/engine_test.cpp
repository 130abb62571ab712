// The translator in engine mode: the SQF of every engine form, alone and nested, and the rule that
// both modes read the same tokens alike wherever engine mode reads no further: a source fails in
// engine mode exactly where and how it fails in literal mode, and translates in one mode exactly
// when it does in the other, unless it holds a "," inside an expression's brackets or an
// assignment's value of more than one token, which engine mode reads on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/programGenerator.h"
#include "orv/base/failure.h"
#include "orv/base/output.h"
#include "orv/indent/indent.h"
#include "orv/parser.h"
#include "orv/report/failureReport.h"
#include "orv/tokenizer.h"
#include "support/readsAlike.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

const orv::TranslateOptions kEngine{orv::SqfMode::Engine};
const orv::TranslateOptions kLiteral{orv::SqfMode::Literal};

orv::TokenList tokenize(std::string_view source, const orv::TranslateOptions& options = kLiteral) {
  orv::NullOutput listings;
  return orv::Tokenize(source, listings, options);
}

// What a translation gives: the SQF text, or everything a failure tells.
struct Outcome {
  bool failed = false;
  std::string text;  // the SQF, or the failure's message
  orv::FailureKind kind{};
  int64_t tokenIndex = -1;
  std::string expected;
  bool operator==(const Outcome&) const = default;
};

Outcome translate(const orv::TokenList& tokens, const orv::TranslateOptions& options) {
  Outcome outcome;
  try {
    outcome.text = orv::Parse(tokens, options);
  } catch (const orv::Failure& failure) {
    outcome = {true, failure.message(), failure.kind(), failure.tokenIndex(), failure.expected()};
  }
  return outcome;
}

// The source read and translated in engine mode, as orvc does.
std::string engine(std::string_view source) {
  Outcome outcome = translate(tokenize(source, kEngine), kEngine);
  return outcome.failed ? "failed: " + outcome.text : outcome.text;
}

// Both modes fail alike, or both translate; an engine translation is empty or ends its last line.
using orvtest::readsAlike;

void expectSameFailures(const orv::TokenList& tokens, const std::string& what) {
  Outcome literal = translate(tokens, kLiteral);
  Outcome engineSqf = translate(tokens, kEngine);
  if (literal.failed || engineSqf.failed) {
    // An empty list is the one difference: engine SQF of no tokens is empty.
    if (tokens.empty()) {
      EXPECT_EQ(engineSqf, Outcome{}) << what;
    } else {
      EXPECT_EQ(engineSqf, literal)
          << what << "\nliteral: " << literal.text << "\nengine: " << engineSqf.text;
    }
  } else {
    EXPECT_TRUE(engineSqf.text.empty() || engineSqf.text.back() == '\n') << what;
  }
}

struct Row {
  std::string source;
  std::string sqf;
};

void checkRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(engine(row.source), row.sqf);
    orv::TokenList tokens = tokenize(row.source, kEngine);
    if (readsAlike(tokens)) expectSameFailures(tokens, row.source);
  }
}

TEST(EngineSwitch, DefaultAndLabelsWithoutABodyOfTheirOwn) {
  checkRows({
      {"switch x { case 1: a = 1; default: b = 2; }",
       "switch (x) do {\ncase 1:\n{\na = 1;\n};\ndefault {\nb = 2;\n};\n};\n"},
      {"switch x { default: }", "switch (x) do {\ndefault {\n};\n};\n"},
      {"switch x { }", "switch (x) do {\n};\n"},
      // A run of cases falls through to the body after the last of them.
      {"switch x { case 1: case 2: case 3: a = 1; }",
       "switch (x) do {\ncase 1;\ncase 2;\ncase 3:\n{\na = 1;\n};\n};\n"},
      // A default is never entered by falling through: a case before it gets an empty body.
      {"switch x { case 1: default: a = 1; }",
       "switch (x) do {\ncase 1:\n{\n};\ndefault {\na = 1;\n};\n};\n"},
      {"switch x { default: case 1: a = 1; }",
       "switch (x) do {\ndefault {\n};\ncase 1:\n{\na = 1;\n};\n};\n"},
      // Labels before the closing brace: the last gets an empty body, the run falls through to it.
      {"switch x { case 1: a = 1; case 2: case 3: }",
       "switch (x) do {\ncase 1:\n{\na = 1;\n};\ncase 2;\ncase 3:\n{\n};\n};\n"},
      {"switch x { case 1: a = 1; default: }",
       "switch (x) do {\ncase 1:\n{\na = 1;\n};\ndefault {\n};\n};\n"},
      {"switch x { default: a = 1; default: b = 1; }",
       "switch (x) do {\ndefault {\na = 1;\n};\ndefault {\nb = 1;\n};\n};\n"},
      // A switch in a case body, with labels of both kinds sharing bodies inside it.
      {"switch x { case 1: switch y { case 2: case 3: default: } case 4: }",
       "switch (x) do {\ncase 1:\n{\nswitch (y) do {\ncase 2;\ncase 3:\n{\n};\ndefault {\n};\n};\n"
       "};\ncase 4:\n{\n};\n};\n"},
  });
}

TEST(EngineReturn, TheLastStatementOfAFunctionBodyGivesItsValue) {
  checkRows({
      {"func add(_a, _b) { return _a+_b; }", "add = {\nparams [\"_a\", \"_b\"];\n_a+_b;\n};\n"},
      {"func f() { x = 1; return; }", "f = {\nx = 1;\n};\n"},
      {"func f() { return $max(a)(b); }", "f = {\n((a) max (b));\n};\n"},
      // The whole file outside any function is a body of its own.
      {"x = 1; return x;", "x = 1;\nx;\n"},
      {"return;", ""},
      // A function in a nested body: its own body is what counts.
      {"if a { func f() { return 1; } }", "if (a) then {\nf = {\n1;\n};\n};\n"},
  });
}

TEST(EngineReturn, AnyOtherReturnLeavesItsFunctionByBreakOut) {
  // A function's body goes in a `call {…}` that names the scope, so that its value is right
  // wherever the call stands in an expression; the file names its scope on its first line.
  const std::string name = "scopeName \"orv_return\";\n";
  const std::string open = "call {\n" + name;
  const std::string close = "};\n";
  const std::string leave = " breakOut \"orv_return\";\n";
  checkRows({
      {"func f(_a) { if _a { return 1; } return 2; }", "f = {\nparams [\"_a\"];\n" + open +
                                                           "if (_a) then {\n(1)" + leave +
                                                           "};\n2;\n" + close + "};\n"},
      {"func f() { return 1; x = 2; }",
       "f = {\n" + open + "(1)" + leave + "x = 2;\n" + close + "};\n"},
      {"func f() { while a { return; } }",
       "f = {\n" + open + "while {a} do {\nbreakOut \"orv_return\";\n};\n" + close + "};\n"},
      {"func f() { if a { } else { return g(1); } }",
       "f = {\n" + open + "if (a) then {\n} else {\n(g(1))" + leave + "};\n" + close + "};\n"},
      {"func f() { each xs { if _x { return _x; } } return 0; }",
       "f = {\n" + open + "{\nif (_x) then {\n(_x)" + leave + "};\n} forEach (xs);\n0;\n" + close +
           "};\n"},
      {"func f() { for i = 0; i < 3; i = i+1; { return i; } }",
       "f = {\n" + open + "for [{i=0}, {i<3}, {i=i+1}] do {\n(i)" + leave + "};\n" + close +
           "};\n"},
      {"func f() { switch x { case 1: return 1; default: return 2; } }",
       "f = {\n" + open + "switch (x) do {\ncase 1:\n{\n(1)" + leave + "};\ndefault {\n(2)" +
           leave + "};\n};\n" + close + "};\n"},
      // Each function names its own scope, and only when a return of its own needs it.
      {"func f() { func g() { if b { return 2; } } if a { return 1; } }",
       "f = {\n" + open + "g = {\n" + open + "if (b) then {\n(2)" + leave + "};\n" + close +
           "};\nif (a) then {\n(1)" + leave + "};\n" + close + "};\n"},
      {"func f() { func g() { if b { return 2; } } return 1; }",
       "f = {\ng = {\n" + open + "if (b) then {\n(2)" + leave + "};\n" + close + "};\n1;\n};\n"},
      {"func f() { func g() { return 2; } if a { return 1; } }",
       "f = {\n" + open + "g = {\n2;\n};\nif (a) then {\n(1)" + leave + "};\n" + close + "};\n"},
      // Outside any function the file is the scope, named on its first line.
      {"x = 1; if a { return; } y = 2;",
       name + "x = 1;\nif (a) then {\nbreakOut \"orv_return\";\n};\ny = 2;\n"},
      {"return 1; x = 2;", name + "(1)" + leave + "x = 2;\n"},
      // Top-level functions come first, the file's scope name before them.
      {"func f() { } if a { return 1; } func g() { if b { return 2; } }",
       name + "f = {\n};\ng = {\n" + open + "if (b) then {\n(2)" + leave + "};\n" + close +
           "};\nif (a) then {\n(1)" + leave + "};\n"},
  });
}

TEST(EngineCommand, EachOperandListIsWrittenAsTheCommandTakesIt) {
  checkRows({
      {"$setPos(player)(getPos(base));", "(player) setPos (getPos(base));\n"},
      {"$hint()(\"Hi\");", "hint (\"Hi\");\n"},
      {"$setPos(player)(1, 2, 0);", "(player) setPos [1, 2, 0];\n"},
      {"$player()();", "player;\n"},
      {"$call(1, 2)(f);", "[1, 2] call (f);\n"},
      {"$pushBack(xs)();", "(xs) pushBack;\n"},
      // A trailing comma leaves an empty last argument, as in the literal array.
      {"$f(a,)(,);", "[a, ] f [, ];\n"},
      // Inside an expression the form stands in parentheses of its own, nested to any depth.
      {"var d = $distance(player)(base);", "d = ((player) distance (base));\n"},
      {"var p = $pi()();", "p = (pi);\n"},
      {"var h = $hint()(\"Hi\");", "h = (hint (\"Hi\"));\n"},
      {"var n = $count()(xs)+1;", "n = (count (xs))+1;\n"},
      {"var z = $max($min(5)(9))(3);", "z = ((((5) min (9))) max (3));\n"},
      {"var z = $f(($g(a)(b)))((c)*2);", "z = (((((a) g (b)))) f ((c)*2));\n"},
      {"$setPos(player)($getPos()(base), 1);", "(player) setPos [(getPos (base)), 1];\n"},
      {"f($max(a)(b), c);", "[((a) max (b)), c] call f;\n"},
      {"if $alive()(player) { }", "if ((alive (player))) then {\n};\n"},
      {"each $units()(g) { }", "{\n} forEach ((units (g)));\n"},
      {"switch x { case $f()(y): }", "switch (x) do {\ncase ((f (y))):\n{\n};\n};\n"},
      // A `$` whose shape breaks off stays as written, and so does what follows it.
      {"var s = $f(a)+1;", "s = $f(a)+1;\n"},
      {"var s = $f;", "s = $f;\n"},
      {"var s = $;", "s = $;\n"},
      {"var s = $(a)(b);", "s = $(a)(b);\n"},
      {"var s = $f(a)(b;", "s = $f(a)(b;\n"},
      {"var s = $f($g(a)(b))+1;", "s = $f(((a) g (b)))+1;\n"},
      {"var s = $f($g(a)+1)(b);", "s = (($g(a)+1) f (b));\n"},
      // Operands separated by a "," of the list's own are an array; a "," inside brackets is part
      // of its operand.
      {"var d = $call(1, 2)(add);", "d = ([1, 2] call (add));\n"},
      {"var s = $set(xs)(0, [a, b]);", "s = ((xs) set [0, [a, b]]);\n"},
      {"var l = $pushBack(l)([a, b]);", "l = ((l) pushBack ([a, b]));\n"},
      {"var s = $f(g(a, b), [c, d])(e);", "s = ([g(a, b), [c, d]] f (e));\n"},
      {"$diag_log()(format[\"tick %1\", _i]);", "diag_log (format[\"tick %1\", _i]);\n"},
      {"$pushBack(l)([a, b]);", "(l) pushBack ([a, b]);\n"},
  });
}

TEST(EngineExpressions, AnAssignmentTakesAWholeExpressionAndACommaInsideBracketsBelongsToIt) {
  checkRows({
      {"x = floor(a) + 1;", "x = floor(a)+1;\n"},
      {"x = $max(a)(b);", "x = ((a) max (b));\n"},
      // The first token is the value whatever it is, as in literal SQF.
      {"x = ;;", "x = ;;\n"},
      {"x = ) + 1;", "x = )+1;\n"},
      {"var x = [a, b;", "x = [a, b;\n"},
      {"var _l = [1, [2, 3]];", "private _l = [1, [2, 3]];\n"},
      {"_s = format[\"%1, %2\", a, b];", "_s = format[\"%1, %2\", a, b];\n"},
      {"x = (a, b);", "x = (a, b);\n"},
      // Brackets in strings do not count; a "]" closing nothing opened here is text.
      {"f(\"[\", x);", "[\"[\", x] call f;\n"},
      {"f(a], b);", "[a], b] call f;\n"},
      {"f([1, 2], 3);", "[[1, 2], 3] call f;\n"},
      {"return [a, b];", "[a, b];\n"},
      {"if [a, b] { }", "if ([a, b]) then {\n};\n"},
      {"while [a, b] { }", "while {[a, b]} do {\n};\n"},
      {"each [a, b] { }", "{\n} forEach ([a, b]);\n"},
      {"switch [a, b] { }", "switch ([a, b]) do {\n};\n"},
      {"for x = [1, 2]; [a, b]; y = [c, d]; { }",
       "for [{x=[1, 2]}, {[a, b]}, {y=[c, d]}] do {\n};\n"},
  });
}

TEST(EngineExpressions, FailuresOfTheWiderReadings) {
  // A "," outside brackets still ends the expression; brackets never reach past ";".
  const std::pair<std::string, std::string> rows[] = {
      {"x = y, z;", "Parse error, expected ';' but was ','"},
      {"f(g(a, b);", "Parse error, expected ',' but was ';'"},
      {"x = f(a", "No more tokens"},
  };
  for (const auto& [source, message] : rows) {
    EXPECT_EQ(engine(source), "failed: " + message) << source;
  }
}

TEST(EngineLocals, VarAndParametersArePrivateToTheirScope) {
  checkRows({
      {"var _x = 1;", "private _x = 1;\n"},
      {"var _x;", "private \"_x\";\n"},
      {"var _x = f(1);", "private _x = f(1);\n"},
      {"var x = 1;", "x = 1;\n"},
      {"var _ = 1;", "_ = 1;\n"},
      {"var _a.b = 1;", "_a.b = 1;\n"},
      {"for var _i = 0; _i < 3; _i = _i+1; { }",
       "for [{private _i=0}, {_i<3}, {_i=_i+1}] do {\n};\n"},
      {"for var i = 0; i < 3; i = i+1; { }", "for [{i=0}, {i<3}, {i=i+1}] do {\n};\n"},
      {"for _i = 0; _i < 3; _i = _i+1; { }", "for [{_i=0}, {_i<3}, {_i=_i+1}] do {\n};\n"},
      {"func f() { }", "f = {\n};\n"},
      {"func f(_a, _b) { }", "f = {\nparams [\"_a\", \"_b\"];\n};\n"},
      {"func f(a) { }", "f = {\na = param [0];\n};\n"},
      {"func f(_a, b, _c, d) { }",
       "f = {\nparams [\"_a\", \"\", \"_c\"];\nb = param [1];\nd = param [3];\n};\n"},
      {"func f(_a,) { }", "f = {\nparams [\"_a\"];\n};\n"},
  });
}

TEST(EngineCalls, TheProgramsFunctionsInsideExpressionsAreCalls) {
  checkRows({
      {"func fact(_n) { return _n*fact(_n-1); }",
       "fact = {\nparams [\"_n\"];\n_n*([_n-1] call fact);\n};\n"},
      // Defined further on, spelt in other capitals: still a call, and the function goes first.
      {"x = Fact(2); func fact(_n) { }", "fact = {\nparams [\"_n\"];\n};\nx = ([2] call Fact);\n"},
      {"x = f(1, 2) + f(); func f() { }", "f = {\n};\nx = ([1, 2] call f)+([] call f);\n"},
      {"x = f(g(1)); func f() { } func g() { }",
       "f = {\n};\ng = {\n};\nx = ([([1] call g)] call f);\n"},
      // The name is the identifier that ends the token.
      {"func hint() { } x = 1hint(2);", "hint = {\n};\nx = 1([2] call hint);\n"},
      {"func fact() { } x = myfact(2) + fact_(1) + a.fact(3);",
       "fact = {\n};\nx = myfact(2)+fact_(1)+a.([3] call fact);\n"},
      // Other names stay SQF text; so do a `$` form's name and a statement's call.
      {"x = str(getPos(player));", "x = str(getPos(player));\n"},
      {"func f() { } x = str(f(1));", "f = {\n};\nx = str(([1] call f));\n"},
      {"func f() { } x = $f(a)(b) + $f(a)+1;", "f = {\n};\nx = ((a) f (b))+$f(a)+1;\n"},
      {"func f() { } f(1);", "f = {\n};\n[1] call f;\n"},
      // In every place an expression stands.
      {"if isReady(_u) { } func isReady(_u) { }",
       "isReady = {\nparams [\"_u\"];\n};\nif (([_u] call isReady)) then {\n};\n"},
      {"each units(g) { x = units(h); } func units() { }",
       "units = {\n};\n{\nx = ([h] call units);\n} forEach (([g] call units));\n"},
      {"func g() { if a { return f(1); } return f(2); } func f() { }",
       "g = {\ncall {\nscopeName \"orv_return\";\nif (a) then {\n(([1] call f)) breakOut "
       "\"orv_return\";\n};\n([2] call f);\n};\n};\nf = {\n};\n"},
      {"switch f(1) { case f(2): } func f() { }",
       "f = {\n};\nswitch (([1] call f)) do {\ncase (([2] call f)):\n{\n};\n};\n"},
      {"$setPos(player)(f(1, 2)); func f() { }", "f = {\n};\n(player) setPos (([1, 2] call f));\n"},
      {"x = $max(f(1))(f(2, 3)); func f() { }",
       "f = {\n};\nx = ((([1] call f)) max (([2, 3] call f)));\n"},
      // A "(" that the expression never closes opens no call.
      {"func f() { } var x = f(a;", "f = {\n};\nx = f(a;\n"},
      {"var x = g(a; func g() { }", "g = {\n};\nx = g(a;\n"},
      {"func f() { } var x = f(g(1), f(2;", "f = {\n};\nx = f(g(1), f(2;\n"},
  });
}

TEST(EngineShortCircuit, TheRightOperandOfAndAndOrIsCode) {
  checkRows({
      {"x = a && b;", "x = a && {b};\n"},
      {"x = a || b;", "x = a || {b};\n"},
      {"x = a && b && c;", "x = a && {b} && {c};\n"},
      // `&&` binds tighter than `||`, both looser than a comparison.
      {"x = a || b && c;", "x = a || {b && {c}};\n"},
      {"x = a && b || c;", "x = a && {b} || {c};\n"},
      {"x = a || b && c || d;", "x = a || {b && {c}} || {d};\n"},
      {"x = a < 1 && b == 2;", "x = a<1 && {b==2};\n"},
      {"x = (a && b) || c;", "x = (a && {b}) || {c};\n"},
      {"x = !(a || b) && c;", "x = !(a || {b}) && {c};\n"},
      // An operand ends at its bracket, and at a "," between elements.
      {"x = [a && b, c];", "x = [a && {b}, c];\n"},
      {"x = [a, b && c];", "x = [a, b && {c}];\n"},
      {"x = d && [a, b || c];", "x = d && {[a, b || {c}]};\n"},
      {"x = [\"]\" && b];", "x = [\"]\" && {b}];\n"},
      {"f(a && b, c);", "[a && {b}, c] call f;\n"},
      {"while _i < $count()(_m) && $select(_m)(_i) != 0 { }",
       "while {_i<(count (_m)) && {((_m) select (_i))!=0}} do {\n};\n"},
      {"x = $f(a && b)(c || d);", "x = ((a && {b}) f (c || {d}));\n"},
      {"func f() { } x = f(a && b) || f(c);",
       "f = {\n};\nx = ([a && {b}] call f) || {([c] call f)};\n"},
      {"if a && b { }", "if (a && {b}) then {\n};\n"},
      {"switch x { case a && b: }", "switch (x) do {\ncase (a && {b}):\n{\n};\n};\n"},
      // One `&` or `|` is no operator here.
      {"x = a & b | c;", "x = a&b|c;\n"},
      {"x = a &&& b;", "x = a && {&b};\n"},
  });
}

TEST(EngineSwitch, LabelsOfMoreThanOneTokenGoInParentheses) {
  checkRows({
      {"switch true { case _s >= 90: a = 1; case _s >= 80: case b: }",
       "switch (true) do {\ncase (_s>=90):\n{\na = 1;\n};\ncase (_s>=80);\ncase b:\n{\n};\n};\n"},
      {"switch x { case (1): case -1: case: }",
       "switch (x) do {\ncase ((1));\ncase -1;\ncase :\n{\n};\n};\n"},
  });
}

TEST(EngineTopLevel, TopLevelFunctionsComeFirstInTheirOrder) {
  checkRows({
      {"x = 1; func f() { } y = 2; func g() { } z = 3;",
       "f = {\n};\ng = {\n};\nx = 1;\ny = 2;\nz = 3;\n"},
      {"func f() { } x = 1;", "f = {\n};\nx = 1;\n"},
      // A function inside another statement stays where it is.
      {"if a { func f() { } } func g() { }", "g = {\n};\nif (a) then {\nf = {\n};\n};\n"},
      {"sqf: a = 1; sqf func f() { } sqf: b = 2; sqf", "f = {\n};\na = 1;\nb = 2;\n"},
      {"greet(\"Hale\"); func greet(_who) { }",
       "greet = {\nparams [\"_who\"];\n};\n[\"Hale\"] call greet;\n"},
  });
}

// The run's other inputs define functions too; a draft keeps the calls of names its source does
// not define until the run's functions are known.
TEST(EngineRun, CallsOfTheRunsFunctionsAreSettledWithThem) {
  orv::RunFunctions run;
  run.addFile("lib.orv", {{"Greet", {"_who"}, 1}});
  orv::TranslateOptions options{orv::SqfMode::Engine, &run};
  const std::string source = "x = greet(1) + wave(2); func wave() { }";
  EXPECT_EQ(orv::Parse(tokenize(source, kEngine), options),
            "wave = {\n};\nx = ([1] call greet)+([2] call wave);\n");
  EXPECT_EQ(orv::Parse(tokenize(source, kEngine), kEngine),
            "wave = {\n};\nx = greet(1)+([2] call wave);\n");

  // What the translator learns of each call inside an expression, for the warnings about calls:
  // the name's token and the count of arguments, however the call is settled.
  orv::TokenList noted = tokenize(
      "x = f(1, 2) + g() + 1h([a, b], c) + str(f(y)) + $max(f())(k(1)); func f() { }", kEngine);
  orv::TranslateOptions noting = kEngine;
  noting.noteCalls = true;
  orv::Parse(noted, noting);
  std::vector<std::pair<std::string, uint32_t>> sites;
  for (const orv::CallSite& site : orv::lastCallSites()) {
    std::string_view token = noted[static_cast<size_t>(site.nameToken)].token;
    sites.emplace_back(token.substr(token.size() - orv::endingName(token)), site.arguments);
  }
  EXPECT_EQ(sites, (std::vector<std::pair<std::string, uint32_t>>{
                       {"f", 2}, {"g", 0}, {"h", 2}, {"str", 1}, {"f", 1}, {"f", 0}, {"k", 1}}));

  // The names it calls without defining them, once each, whatever their case: another input of
  // the run may define them.
  orv::TokenList tokens =
      tokenize("x = greet(1) + wave(2) + Hint(3) + hint(4) + wave(); func wave() { }", kEngine);
  orv::Parse(tokens, noting);
  EXPECT_EQ(orv::lastOutsideNames(tokens), (std::vector<std::string>{"greet", "Hint"}));
}

// A run finds its inputs' functions at a glance before it translates any: `func NAME (` with only
// whitespace between, wherever it stands, but after a `//` on its line.
TEST(EngineRun, AGlanceFindsTheDefinitions) {
  struct Row {
    std::string source;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {"func f(a) { }", {"f"}},
      {"FUNC Greet (x) {}\nx = 1;func\tg\r\n(", {"Greet", "g"}},
      {"{func h(){func i(){}}}", {"h", "i"}},
      {"\"a\"func m() /* c */func n()", {"m", "n"}},
      {"x = \"func s(\";", {"s"}},  // strings are not told apart
      {"// func old(x) {\nfunc now() {}", {"now"}},
      {"funcs h() {} myfunc i() {} a.func j() {} func k = 1; func", {}},
      {"func l /* c */ () {}", {}},  // missed: the run checks
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    std::string names;
    for (const std::string& name : row.names) names += name + "\n";
    EXPECT_EQ(orv::glanceAtFunctions(row.source), names);
  }
  // Wherever the words fall in the windows of the scan.
  for (size_t before = 0; before < 40; ++before) {
    for (const std::string& after : {std::string(""), std::string(20, ' ')}) {
      EXPECT_EQ(orv::glanceAtFunctions(std::string(before, ' ') + "fUnc q()" + after), "q\n")
          << before;
    }
  }
}

TEST(EngineSqfBlock, TheTextIsTrimmedOnItsOwnLine) {
  // With whitespace kept in the block's tokens, only what stands around the text is dropped.
  const orv::TokenList blocks[] = {
      orv::TokenList{"sqf", ":", "  hint str x; ", "sqf"},
      orv::TokenList{"sqf", ":", "\n\thint", " str x;\r\n", "sqf"},
  };
  for (const orv::TokenList& tokens : blocks) {
    EXPECT_EQ(translate(tokens, kEngine).text, "hint str x;\n");
  }
  EXPECT_EQ(translate(orv::TokenList{"sqf", ":", " \n ", "sqf"}, kEngine).text, "\n");
  EXPECT_EQ(translate(orv::TokenList{"sqf", ":", "sqf", "x", "=", "1", ";"}, kEngine).text,
            "\nx = 1;\n");
}

// What the lexer reads in engine mode, translated: names that begin with a keyword, CR LF line
// ends, and sqf blocks with their whitespace.
TEST(EngineLexing, TheSourceIsReadByEngineModesRules) {
  checkRows({
      {"$format()(\"%1 %2\", a, b);", "format [\"%1 %2\", a, b];\n"},
      {"var s = $format()(args);", "s = (format (args));\n"},
      {"$forEach(f)(xs);", "(f) forEach (xs);\n"},
      {"variable = returnValue;", "variable = returnValue;\n"},
      {"functions = [];", "functions = [];\n"},
      {"var x = 1;\r\nif x {\r\n  return-1;\r\n}\r\n",
       "scopeName \"orv_return\";\nx = 1;\nif (x) then {\n(-1) breakOut \"orv_return\";\n};\n"},
      {"s = \"a\r\nb\";\r\n", "s = \"a\r\nb\";\n"},
      {"switch x {\r\ncase\"a\": y = 1;\r\n}", "switch (x) do {\ncase \"a\":\n{\ny = 1;\n};\n};\n"},
      {"sqf: hint str _pos; sqf", "hint str _pos;\n"},
      {"sqf: _p = getPos(player); sqf x = 1;", "_p = getPos(player);\nx = 1;\n"},
      {"if a {\r\n\tsqf:\r\n\t\thint \"a  b\"; // note\r\n\t\tsleep 1;\r\n\tsqf\r\n}\r\n",
       "if (a) then {\nhint \"a  b\"; \t\tsleep 1;\n};\n"},
      {"sqf:\n  a = 1;\n  b = 2;\nsqf", "a = 1;\n  b = 2;\n"},
      {"switch x { case sqf: sqf: a b sqf }", "switch (x) do {\ncase sqf:\n{\na b\n};\n};\n"},
      {"func sqf(a) { }", "sqf = {\na = param [0];\n};\n"},
  });
}

// A failure in engine mode is reported where it stands in the source read by engine mode's rules.
TEST(EngineLexing, FailureReportsPointIntoTheSourceAsEngineModeReadsIt) {
  const std::string source = "sqf: a b c sqf\r\n  format(1);\r\n}\r\n";
  Outcome outcome = translate(tokenize(source, kEngine), kEngine);
  ASSERT_TRUE(outcome.failed);
  orv::Failure failure(outcome.kind, outcome.text, outcome.tokenIndex, outcome.expected);
  EXPECT_EQ(orv::describeFailure(failure, {"in/test.orv", source, 0, orv::SqfMode::Engine}),
            "in/test.orv:3:1: error: Parse error, unexpected '}'\n"
            "}\n"
            "^\n"
            "in/test.orv:3:1: note: no construct is open for this '}' to close\n");
}

TEST(EngineEmpty, NoTokensGiveEmptySqfAndLiteralStillFails) {
  for (std::string_view source : {"", "  \n\t", "// a note\n/* and more */", "dropped"}) {
    SCOPED_TRACE(source);
    orv::TokenList tokens = tokenize(source);
    EXPECT_EQ(translate(tokens, kEngine), Outcome{});
    Outcome literal = translate(tokens, kLiteral);
    EXPECT_TRUE(literal.failed && literal.kind == orv::FailureKind::NoTokens) << literal.text;
    EXPECT_EQ(orv::indentOutput("", tokens, kEngine), "");
  }
}

TEST(EngineIndent, IndentsTheEngineForms) {
  const std::string source =
      "func f(a) { switch a { case 1: case 2: return 1; default: } return 0; } "
      "if b { return; }";
  orv::TokenList tokens = tokenize(source);
  std::string sqf = orv::Parse(tokens, kEngine);
  EXPECT_EQ(orv::indentOutput(sqf, tokens, kEngine),
            "scopeName \"orv_return\";\n"
            "f = {\n"
            "    a = param [0];\n"
            "    call {\n"
            "        scopeName \"orv_return\";\n"
            "        switch (a) do {\n"
            "            case 1;\n"
            "            case 2:\n"
            "            {\n"
            "                (1) breakOut \"orv_return\";\n"
            "            };\n"
            "            default {\n"
            "            };\n"
            "        };\n"
            "        0;\n"
            "    };\n"
            "};\n"
            "if (b) then {\n"
            "    breakOut \"orv_return\";\n"
            "};\n");
}

// The shape edits noted while translating stay correct when scope names are inserted before them.
TEST(EngineIndent, ShapeEditsFollowTheScopeNamesPutInBeforeThem) {
  const orv::TokenList tokens{"func", "g",      "(", ")",      "{",   "sqf", ":",     "{",   "sqf",
                              "if",   "c",      "{", "return", "1",   ";",   "}",     "var", "}",
                              "=",    "2",      ";", "return", "2",   ";",   "}",     "if",  "d",
                              "{",    "return", ";", "}",      "sqf", ":",   "\"}\"", "sqf"};
  std::string sqf = orv::Parse(tokens, kEngine);
  const orv::ShapeEdits& edits = orv::lastShapeEdits();
  ASSERT_EQ(edits.blocks.size(), 2u);
  ASSERT_EQ(edits.namingBraces.size(), 1u);
  EXPECT_EQ(sqf.substr(edits.blocks[0].begin, 2), "{\n");
  EXPECT_EQ(sqf.substr(edits.blocks[1].begin, 4), "\"}\"\n");
  EXPECT_EQ(sqf.substr(edits.namingBraces[0], 5), "} = 2");
  std::string indented = orv::indentOutput(sqf, tokens, kEngine, edits);
  EXPECT_EQ(indented, orv::indentOutput(sqf, tokens, kEngine));
  EXPECT_EQ(indented,
            "scopeName \"orv_return\";\n"
            "g = {\n"
            "    call {\n"
            "        scopeName \"orv_return\";\n"
            "        {\n"
            "        if (c) then {\n"
            "            (1) breakOut \"orv_return\";\n"
            "        };\n"
            "        } = 2;\n"
            "        2;\n"
            "    };\n"
            "};\n"
            "if (d) then {\n"
            "    breakOut \"orv_return\";\n"
            "};\n"
            "\"}\"\n");
}

// The shape edits follow the text moved at the end: the functions that go first, the calls
// settled, the bodies put in `call {…}`. Indenting by them gives what indenting by a second
// translation gives.
TEST(EngineIndent, ShapeEditsFollowTheFunctionsMovedFirstAndTheCallsSettled) {
  const std::string source =
      "x = g(1); sqf: a { sqf var } = 2;\n"
      "func f(_a) { if _a { return g(2); } sqf: \"}\" sqf var } = h(3); return 1; }\n"
      "y = f(g(4)) && h(5); sqf: }; sqf\n"
      "func g() { sqf: { sqf }\n"
      "func h() { var } = 3; }\n";
  orv::TokenList tokens = tokenize(source, kEngine);
  std::string sqf = orv::Parse(tokens, kEngine);
  const orv::ShapeEdits edits = orv::lastShapeEdits();
  ASSERT_EQ(edits.blocks.size(), 4u);
  ASSERT_EQ(edits.namingBraces.size(), 3u);
  for (const orv::ShapeEdits::Range& block : edits.blocks) {
    std::string_view text = std::string_view(sqf).substr(block.begin, block.end - block.begin);
    EXPECT_TRUE(text == "a {" || text == "\"}\"" || text == "};" || text == "{") << text;
  }
  for (size_t brace : edits.namingBraces) EXPECT_EQ(sqf.substr(brace, 4), "} = ");
  EXPECT_EQ(orv::indentOutput(sqf, tokens, kEngine, edits),
            orv::indentOutput(sqf, tokens, kEngine));
}

// An sqf block that spans lines: its first line is indented as the translator started it, the
// lines after it are kept as written, and a "{" or "};" among them opens and closes nothing.
TEST(EngineIndent, AnSqfBlockOnSeveralLinesKeepsItsOwnIndentation) {
  const std::string source =
      "func f() {\r\n  if a {\r\n    sqf:\r\n      if (b) then {\r\n        hint \"x\ny\";\r\n"
      "      };\r\n    sqf\r\n  }\r\n  x = 1;\r\n}\r\n";
  orv::TokenList tokens = tokenize(source, kEngine);
  std::string sqf = orv::Parse(tokens, kEngine);
  // The translator's notes of its blocks give the same indentation as translating again.
  const orv::ShapeEdits edits = orv::lastShapeEdits();
  EXPECT_EQ(orv::indentOutput(sqf, tokens, kEngine, edits),
            orv::indentOutput(sqf, tokens, kEngine));
  EXPECT_EQ(orv::indentOutput(sqf, tokens, kEngine),
            "f = {\n"
            "    if (a) then {\n"
            "        if (b) then {\n"
            "        hint \"x\ny\";\n"
            "      };\n"
            "    };\n"
            "    x = 1;\n"
            "};\n");
}

// Forms nested far deeper than any program holds them still come out whole and in order.
TEST(EngineLimits, DeepCommandFormsAndManyScopes) {
  const int depth = 100000;
  std::string source = "var x = ", sqf = "x = ";
  for (int i = 0; i < depth; ++i) source += "$f(", sqf += "((";
  source += "a";
  sqf += "a";
  for (int i = 0; i < depth; ++i) source += ")()", sqf += ") f)";
  source += ";";
  sqf += ";\n";
  EXPECT_TRUE(engine(source) == sqf);

  // Functions nested 1,000 deep, each left by a breakOut, each naming its own scope.
  source.clear();
  sqf.clear();
  const int functions = 1000;
  for (int i = 0; i < functions; ++i) {
    source += "func f() { if a { return; } ";
    sqf +=
        "f = {\ncall {\nscopeName \"orv_return\";\nif (a) then {\nbreakOut \"orv_return\";\n};\n";
  }
  for (int i = 0; i < functions; ++i) source += "}", sqf += "};\n};\n";
  EXPECT_TRUE(engine(source) == sqf);
}

// ---- Both modes read the same tokens alike -----------------------------------------------------

TEST(EngineFailures, BadSourcesFailAsInLiteralMode) {
  const std::string sources[] = {
      "switch x { case 1: { a = 1; } }",
      "return 1",
      "return",
      "func f() { return 1; ",
      "func f() { return 1; case 2: }",
      "$f(a)(b)",
      "$f(a);",
      "$f(a)(b)(c);",
      "$",
      "switch x { case 1: ",
      "switch x { default: ",
      "switch x { case 1: case ",
      "switch x { a = 1; }",
      "sqf: a;",
      "}",
      "case 1:",
      "if a { return; } }",
      "x = y, z;",
  };
  for (const std::string& source : sources) {
    orv::TokenList tokens = tokenize(source);
    EXPECT_TRUE(translate(tokens, kLiteral).failed) << source;
    expectSameFailures(tokens, source);
  }
  // The nesting limit, reached through bodies that engine SQF writes differently.
  std::string deep;
  for (int i = 0; i <= orv::kMaxNesting; ++i) deep += "switch x { case 1: default: ";
  expectSameFailures(tokenize(deep), "10,001 nested default bodies");
  std::string deepest;
  for (int i = 0; i < orv::kMaxNesting; ++i) deepest += "func f() { ";
  deepest += "switch x { case 1: default: return; } ";
  for (int i = 0; i < orv::kMaxNesting; ++i) deepest += "} ";
  expectSameFailures(tokenize(deepest), "a default body at 10,001");
}

TEST(EngineFailures, EveryFixtureAndGeneratedProgramAgrees) {
  std::vector<fs::path> folders = {fs::path(ORV_SOURCE_DIR) / "tests" / "cases",
                                   fs::path(ORV_SOURCE_DIR) / "fuzz" / "corpus" / "programs"};
  size_t sources = 0;
  for (const fs::path& folder : folders) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".orv") continue;
      ++sources;
      std::string source = orvtest::readFile(entry.path());
      for (const orv::TranslateOptions& lexing : {kLiteral, kEngine}) {
        orv::TokenList tokens = tokenize(source, lexing);
        std::string what =
            entry.path().string() + (lexing.mode == kEngine.mode ? ", engine lexing" : "");
        if (readsAlike(tokens)) {
          expectSameFailures(tokens, what);
        } else if (!translate(tokens, kLiteral).failed) {
          // What literal mode translates, engine mode reads on through and translates too.
          EXPECT_FALSE(translate(tokens, kEngine).failed) << what;
        }
      }
    }
  }
  EXPECT_GT(sources, 10u);
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    std::string program = orvbench::generateProgram(200000, seed);
    orv::TokenList tokens = tokenize(program);
    ASSERT_FALSE(translate(tokens, kEngine).failed) << "seed " << seed;
    ASSERT_FALSE(translate(tokens, kLiteral).failed) << "seed " << seed;
  }
}

// Random short token lists over the tokens that steer the engine forms: hundreds of thousands of
// them, most of them malformed, which the two modes must fail alike.
TEST(EngineFailures, RandomTokenListsAgree) {
  const std::string_view alphabet[] = {"$",      "f",    "(",    ")",   ",",       ";",      ":",
                                       "{",      "}",    "case", "1",   "default", "switch", "x",
                                       "return", "func", "sqf",  "var", "=",       "if"};
  const size_t letters = std::size(alphabet);
  orvbench::Random random(20240611);
  for (int round = 0; round < 200000; ++round) {
    orv::TokenList tokens;
    unsigned length = random.below(16);
    std::string what;
    for (unsigned i = 0; i < length; ++i) {
      std::string_view token = alphabet[random.below(static_cast<unsigned>(letters))];
      tokens.append(token);
      what.append(token).push_back(' ');
    }
    if (readsAlike(tokens)) expectSameFailures(tokens, what);
    if (HasFailure()) break;  // one list tells the fault; thousands would bury it
  }
}

// Random token lists over the tokens that steer the wider readings and the forms engine SQF adds
// (operators, calls, brackets in names, functions, returns): whatever translates gives code whose
// braces pair as the source's do, each form adding pairs of its own, and ends its last line.
TEST(EngineFailures, RandomExpressionsGiveCodeWhoseBracesPair) {
  const std::string_view alphabet[] = {"x",  "f",  "(", ")",      ",",  "&",   "|",
                                       "[a", "b]", "$", "\"]{\"", "=",  ";",   "func",
                                       "_n", "{",  "}", "return", "if", "var", "each"};
  auto count = [](std::string_view text, char c) {
    return static_cast<int64_t>(std::count(text.begin(), text.end(), c));
  };
  orvbench::Random random(20270102);
  size_t translated = 0;
  for (int round = 0; round < 200000; ++round) {
    orv::TokenList tokens;
    std::string what;
    int64_t opens = 0;
    int64_t closes = 0;
    for (unsigned i = random.below(20); i > 0; --i) {
      std::string_view token = alphabet[random.below(static_cast<unsigned>(std::size(alphabet)))];
      tokens.append(token);
      what.append(token).push_back(' ');
      opens += count(token, '{');
      closes += count(token, '}');
    }
    Outcome outcome = translate(tokens, kEngine);
    if (outcome.failed) continue;
    ++translated;
    EXPECT_EQ(count(outcome.text, '{') - opens, count(outcome.text, '}') - closes) << what << "\n"
                                                                                   << outcome.text;
    EXPECT_TRUE(outcome.text.empty() || outcome.text.back() == '\n') << what;
    if (HasFailure()) break;
  }
  EXPECT_GT(translated, 1000u);
}

}  // namespace
