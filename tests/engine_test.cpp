// The translator in engine mode: the SQF of every engine form, alone and nested, and the rule that
// both modes read the same tokens alike: a source fails in engine mode exactly where and how it
// fails in literal mode, and translates in one mode exactly when it does in the other.
#include <gtest/gtest.h>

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
    expectSameFailures(tokenize(row.source, kEngine), row.source);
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
      {"func add(a, b) { return a+b; }",
       "add = {\na = _this select 0;\nb = _this select 1;\na+b;\n};\n"},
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
  const std::string name = "scopeName \"orv_return\";\n";
  const std::string leave = " breakOut \"orv_return\";\n";
  checkRows({
      {"func f(a) { if a { return 1; } return 2; }",
       "f = {\na = _this select 0;\n" + name + "if (a) then {\n(1)" + leave + "};\n2;\n};\n"},
      {"func f() { return 1; x = 2; }", "f = {\n" + name + "(1)" + leave + "x = 2;\n};\n"},
      {"func f() { while a { return; } }",
       "f = {\n" + name + "while {a} do {\nbreakOut \"orv_return\";\n};\n};\n"},
      {"func f() { if a { } else { return g(1); } }",
       "f = {\n" + name + "if (a) then {\n} else {\n(g(1))" + leave + "};\n};\n"},
      {"func f() { each xs { if _x { return _x; } } return 0; }",
       "f = {\n" + name + "{\nif (_x) then {\n(_x)" + leave + "};\n} forEach (xs);\n0;\n};\n"},
      {"func f() { for i = 0; i < 3; i = i+1; { return i; } }",
       "f = {\n" + name + "for [{i=0}, {i<3}, {i=i+1}] do {\n(i)" + leave + "};\n};\n"},
      {"func f() { switch x { case 1: return 1; default: return 2; } }",
       "f = {\n" + name + "switch (x) do {\ncase 1:\n{\n(1)" + leave + "};\ndefault {\n(2)" +
           leave + "};\n};\n};\n"},
      // Each function names its own scope, and only when a return of its own needs it.
      {"func f() { func g() { if b { return 2; } } if a { return 1; } }",
       "f = {\n" + name + "g = {\n" + name + "if (b) then {\n(2)" + leave +
           "};\n};\nif (a) then {\n(1)" + leave + "};\n};\n"},
      {"func f() { func g() { if b { return 2; } } return 1; }",
       "f = {\ng = {\n" + name + "if (b) then {\n(2)" + leave + "};\n};\n1;\n};\n"},
      {"func f() { func g() { return 2; } if a { return 1; } }",
       "f = {\n" + name + "g = {\n2;\n};\nif (a) then {\n(1)" + leave + "};\n};\n"},
      // Outside any function the file is the scope, named on its first line.
      {"x = 1; if a { return; } y = 2;",
       name + "x = 1;\nif (a) then {\nbreakOut \"orv_return\";\n};\ny = 2;\n"},
      {"return 1; x = 2;", name + "(1)" + leave + "x = 2;\n"},
      {"func f() { } if a { return 1; } func g() { if b { return 2; } }",
       name + "f = {\n};\nif (a) then {\n(1)" + leave + "};\ng = {\n" + name +
           "if (b) then {\n(2)" + leave + "};\n};\n"},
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
      {"switch x { case $f()(y): }", "switch (x) do {\ncase (f (y)):\n{\n};\n};\n"},
      // A `$` whose shape breaks off stays as written, and so does what follows it.
      {"var s = $f(a)+1;", "s = $f(a)+1;\n"},
      {"var s = $f;", "s = $f;\n"},
      {"var s = $;", "s = $;\n"},
      {"var s = $(a)(b);", "s = $(a)(b);\n"},
      {"var s = $f(a)(b;", "s = $f(a)(b;\n"},
      {"var s = $f($g(a)(b))+1;", "s = $f(((a) g (b)))+1;\n"},
      {"var s = $f($g(a)+1)(b);", "s = (($g(a)+1) f (b));\n"},
      // A comma ends an expression here too, so a form in one takes one operand a side.
      {"f($g(a, b);", "[$g(a, b] call f;\n"},
  });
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
      {"func sqf(a) { }", "sqf = {\na = _this select 0;\n};\n"},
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
            "    a = _this select 0;\n"
            "    scopeName \"orv_return\";\n"
            "    switch (a) do {\n"
            "        case 1;\n"
            "        case 2:\n"
            "        {\n"
            "            (1) breakOut \"orv_return\";\n"
            "        };\n"
            "        default {\n"
            "        };\n"
            "    };\n"
            "    0;\n"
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
            "    scopeName \"orv_return\";\n"
            "    {\n"
            "    if (c) then {\n"
            "        (1) breakOut \"orv_return\";\n"
            "    };\n"
            "    } = 2;\n"
            "    2;\n"
            "};\n"
            "if (d) then {\n"
            "    breakOut \"orv_return\";\n"
            "};\n"
            "\"}\"\n");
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
    sqf += "f = {\nscopeName \"orv_return\";\nif (a) then {\nbreakOut \"orv_return\";\n};\n";
  }
  for (int i = 0; i < functions; ++i) source += "}", sqf += "};\n";
  EXPECT_TRUE(engine(source) == sqf);
}

// ---- Both modes read the same tokens alike -----------------------------------------------------

TEST(EngineFailures, BadSourcesFailAsInLiteralMode) {
  const std::string sources[] = {
      "x = max(a);",
      "var sum = add(1, 2);",
      "switch x { case 1: { a = 1; } }",
      "return f(1, 2);",
      "return 1",
      "return",
      "func f() { return 1; ",
      "func f() { return 1; case 2: }",
      "$f(a)(b)",
      "$f(a);",
      "$f(a)(b)(c);",
      "$",
      "var d = $f(a, b)(c);",
      "var d = $f(a)(b, c);",
      "switch x { case 1: ",
      "switch x { default: ",
      "switch x { case 1: case ",
      "switch x { a = 1; }",
      "sqf: a;",
      "}",
      "case 1:",
      "if a { return; } }",
      "each $f(a)(b, c) { }",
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
      expectSameFailures(tokenize(source), entry.path().string());
      expectSameFailures(tokenize(source, kEngine), entry.path().string() + ", engine lexing");
    }
  }
  EXPECT_GT(sources, 10u);
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    std::string program = orvbench::generateProgram(200000, seed);
    orv::TokenList tokens = tokenize(program);
    ASSERT_FALSE(translate(tokens, kEngine).failed) << "seed " << seed;
    expectSameFailures(tokens, "generated program, seed " + std::to_string(seed));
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
    expectSameFailures(tokens, what);
    if (HasFailure()) break;  // one list tells the fault; thousands would bury it
  }
}

}  // namespace
