// The translator, driven from token lists: the cursor operations, expressions and argument lists,
// every statement form with its failures, and the limits on length and nesting.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/base/failure.h"
#include "orv/parser.h"
#include "orv/parserHelper.h"
#include "orv/tokenizer.h"
#include "support/text.h"

namespace {

using orv::FailureKind;
using T = orv::TokenList;

// Joins the token texts with " | " for failure traces, so token borders stay visible: the single
// token "i+1" reads differently from "i | + | 1". An empty list gives just "tokens: ".
std::string describe(const T& tokens) {
  std::string text;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) text += " | ";
    text += tokens[i].token;
  }
  return "tokens: " + text;
}

// One row: the tokens and either the SQF they become or the failure they raise. `index` is the
// token the failure is about; for "No more tokens" it is always the list's size and is not given.
struct Case {
  // The list is handed to the translator as it stands, so a row can hold token sequences without
  // caring what source text would produce them.
  T tokens;
  std::string expected;  // the output text, or the failure message
  // Left empty, the row must translate and `expected` is the output; set, the row must fail and
  // `expected` is the message.
  std::optional<FailureKind> failure = std::nullopt;
  // Rows of the parseParameter test that succeed use this too, for the position where the cursor
  // must stop. The -1 is also what the row for an empty list expects as the failure's token index.
  int64_t index = -1;
};

// Requires `c.failure` to be set, since it is dereferenced without a check; both callers test it
// first. The checks are EXPECTs, so a wrong message does not hide a wrong kind or index.
void checkFailure(const orv::Failure& failure, const Case& c) {
  EXPECT_EQ(failure.what(), c.expected);
  EXPECT_EQ(failure.kind(), *c.failure);
  // Running out of tokens is reported one past the last token: for the two tokens "var", "x" the
  // index must be 2. Other kinds take the index written in the row.
  int64_t index =
      *c.failure == FailureKind::NoMoreTokens ? static_cast<int64_t>(c.tokens.size()) : c.index;
  EXPECT_EQ(failure.tokenIndex(), index);
  // The range test keeps the lookup below inside the list when a row gives no index or a wrong
  // one.
  if (failure.kind() == FailureKind::Expected && index >= 0 &&
      index < static_cast<int64_t>(c.tokens.size())) {
    // The message names what was required and the very token that stood at the cursor.
    EXPECT_EQ(failure.what(), "Parse error, expected '" + failure.expected() + "' but was '" +
                                  std::string(c.tokens[static_cast<size_t>(index)].token) + "'");
  }
}

// Compares one row with what Parse does. Of the four outcomes two are right: text where text is
// expected, and a failure where one is expected. The other two are reported with the text or
// message that came instead. Only orv::Failure is caught, so another exception ends the whole
// test.
void checkTranslation(const Case& c) {
  SCOPED_TRACE(describe(c.tokens));
  try {
    std::string sqf = orv::Parse(c.tokens);
    // Returning at all is the mistake here, so the text is printed to show how the tokens were
    // understood.
    if (c.failure) {
      ADD_FAILURE() << "translated instead of failing:\n" << sqf;
    } else {
      EXPECT_EQ(sqf, c.expected);
    }
  } catch (const orv::Failure& failure) {
    // This test must come before checkFailure, which reads the optional's value.
    if (c.failure) {
      checkFailure(failure, c);
    } else {
      ADD_FAILURE() << "failed: " << failure.what() << " at token " << failure.tokenIndex();
    }
  }
}

// Runs the rows in order and goes on after a mismatch, so one run shows every row that is wrong.
// The rows are independent: each goes through a Parse call of its own.
void checkTable(std::initializer_list<Case> cases) {
  for (const Case& c : cases) checkTranslation(c);
}

// Short names that keep each table row to a line or two.
constexpr auto Expected = FailureKind::Expected;
constexpr auto NoMore = FailureKind::NoMoreTokens;
const std::string noMore = "No more tokens";

// ---- Cursor operations -------------------------------------------------------------------------

TEST(Cursor, AcceptExpectGetAndEndWalkTheListAndFailAtItsEnd) {
  // The second token is a string literal with its quotes and blank inside the token text, so it
  // must be matched and reported with them.
  T tokens{"a", "\"x y\""};
  // The parser keeps a pointer to this list, so the list has to outlive every cursor call below.
  orv::initParser(tokens);
  // accept only looks: after these four calls the cursor is still on "a", as the failed expect
  // then shows.
  EXPECT_TRUE(orv::accept("a"));
  EXPECT_FALSE(orv::accept("A"));   // case counts
  EXPECT_FALSE(orv::accept("a "));  // no trimming
  EXPECT_FALSE(orv::accept(""));
  try {
    orv::expect(";");
    ADD_FAILURE() << "expect took a wrong token";
  } catch (const orv::Failure& failure) {
    EXPECT_EQ(failure.what(), std::string("Parse error, expected ';' but was 'a'"));
    EXPECT_EQ(failure.kind(), Expected);
    EXPECT_EQ(failure.expected(), ";");
  }
  EXPECT_EQ(orv::tokenIndex, 0);  // a failed expect does not move
  // An expect that matches steps past its token, from index 0 to 1.
  orv::expect("a");
  // get returns the current token without moving. Had it moved, the expect below would report the
  // end of the list instead of this string.
  EXPECT_EQ(orv::get().token, "\"x y\"");
  try {
    orv::expect(";");
    ADD_FAILURE() << "expect took a wrong token";
  } catch (const orv::Failure& failure) {
    // The token's text goes into the message unchanged, quotes and all.
    EXPECT_EQ(failure.what(), std::string("Parse error, expected ';' but was '\"x y\"'"));
  }
  // The last token is still unread, so this is not the end yet; only the step to index 2, the
  // list's size, makes it so.
  EXPECT_FALSE(orv::end());
  orv::next();
  EXPECT_TRUE(orv::end());
  // Past the end accept answers false, while get and expect throw; a caller may therefore test for
  // an optional token without asking for the end first.
  EXPECT_FALSE(orv::accept("\"x y\""));
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and could not share one braced list.
  for (auto operation : {+[] { orv::get(); }, +[] { orv::expect(";"); }}) {
    try {
      operation();
      ADD_FAILURE() << "read past the end";
    } catch (const orv::Failure& failure) {
      EXPECT_EQ(failure.what(), noMore);  // not a parse error
      EXPECT_EQ(failure.kind(), NoMore);
      EXPECT_EQ(failure.tokenIndex(), 2);
    }
  }
}

// Loads three lists in turn, the middle one empty, and looks at the shared state after each. The
// first load is moved off its starting values on purpose, so that a reset could not go unnoticed.
TEST(Cursor, InitParserResetsTheStateAndAnEmptyListChangesNothing) {
  T first{"x", "=", "1", ";"};
  orv::initParser(first);
  orv::next();
  orv::appendOut("text");
  // Appending an empty text must leave the output as it was.
  orv::appendOut("");
  EXPECT_EQ(orv::out, "text");

  T empty;
  try {
    orv::initParser(empty);
    ADD_FAILURE() << "an empty list was loaded";
  } catch (const orv::Failure& failure) {
    EXPECT_EQ(failure.what(), std::string("No tokens provided"));
    EXPECT_EQ(failure.kind(), FailureKind::NoTokens);
  }
  // The address is compared, not the contents: the refused load must leave the parser pointing at
  // the first list, with cursor and output as they were. So the check for an empty list has to
  // come before any state is reset.
  EXPECT_EQ(orv::tokens, &first);
  EXPECT_EQ(orv::tokenIndex, 1);
  EXPECT_EQ(orv::out, "text");

  // A list that is accepted starts from the beginning: cursor back from 1 to 0, and "text" gone
  // from the output.
  T second{"y"};
  orv::initParser(second);
  EXPECT_EQ(orv::tokenIndex, 0);
  EXPECT_EQ(orv::out, "");
  EXPECT_TRUE(orv::accept("y"));
}

// The rows cover case, a trailing blank, a mere prefix, two empty texts, a line break inside the
// text, and quotes, which count as part of a token.
TEST(Cursor, TokenEqualComparesTheWholeTextExactly) {
  struct Row {
    std::string a, b;
    bool equal;
  };
  const Row rows[] = {
      {"if", "if", true}, {"if", "IF", false},    {"if", "if ", false},  {"if", "i", false},
      {"", "", true},     {"a\nb", "a\nb", true}, {"\"s\"", "s", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(orv::tokenEqual(row.a, orv::Token{row.b}), row.equal) << row.a << " vs " << row.b;
  }
}

// ---- Expressions and argument lists ------------------------------------------------------------

TEST(ParseExpression, TakesTokensUpToTheStopTokenInEmitAndCollectMode) {
  // `stop` is the index of the token that ended the expression. That token is left for the caller
  // to check, which is why statement errors name it.
  struct Row {
    T tokens;
    bool emit;
    std::string text;  // written in emit mode, returned in collect mode
    int64_t stop;      // where the cursor is left
  };
  const Row rows[] = {
      {T{"a", "=", "=", "b", "{"}, true, "a==b", 4},
      {T{"a", "=", "=", "b", "{"}, false, "a==b", 4},
      {T{"true", "&", "&", "!", "x", ";"}, true, "true&&!x", 5},
      {T{"max", "(", "a", ",", "b", ")", ";"}, true, "max(a", 3},  // a comma ends it at any depth
      {T{"(", "(", "a", ")", ";"}, true, "((a)", 4},               // an open "(" is just written
      {T{"(", "a", ")", ")", "b"}, true, "(a)", 3},  // the first ")" at depth 0 ends it
      {T{"(", "a", ")", ")", "b"}, false, "(a)", 3},
      {T{"(", "a", ":", "b", ")"}, true, "(a", 2},
      {T{"f", "(", "}", ")"}, false, "f(", 2},
      {T{")"}, true, "", 0},
      {T{";"}, true, "", 0},
      {T{";"}, false, "", 0},
      {T{"list", "{"}, false, "list", 1},
      {T{"\"a,(b\"", ";"}, true, "\"a,(b\"", 1},  // a string is one token, commas and all
  };
  // Both modes must take the same tokens and differ only in where the text goes. In "( a ) ) b"
  // the depth is 1 after the first token and 0 after the third, so the second ")" stops the cursor
  // at 3.
  for (const Row& row : rows) {
    SCOPED_TRACE(describe(row.tokens) + (row.emit ? " (emit)" : " (collect)"));
    // Loading the row also clears the output, so text written for an earlier row cannot slip into
    // this comparison.
    orv::initParser(row.tokens);
    std::string returned = orv::parseExpression(row.emit);
    // Exactly one place may hold the text, and the other must be empty; otherwise a caller that
    // collects and then writes the result would put it out twice.
    EXPECT_EQ(orv::out, row.emit ? row.text : "");
    EXPECT_EQ(returned, row.emit ? "" : row.text);
    EXPECT_EQ(orv::tokenIndex, row.stop);
  }
}

TEST(ParseExpression, FailsWhenTheListEndsBeforeAStopToken) {
  // The parentheses balance here, so what is missing is only a stop token: the closing ")" brings
  // the depth back to 0 but does not end the expression. The failure is at index 3, the list's
  // size.
  for (bool emit : {true, false}) {
    T tokens{"(", "a", ")"};
    orv::initParser(tokens);
    try {
      orv::parseExpression(emit);
      ADD_FAILURE() << "no failure";
    } catch (const orv::Failure& failure) {
      EXPECT_EQ(failure.what(), noMore);
      EXPECT_EQ(failure.tokenIndex(), 3);
    }
  }
}

TEST(ParseParameter, WritesArgumentsSeparatedByCommaAndBlank) {
  // The cursor starts just past the opening "(".
  const Case cases[] = {
      {T{")"}, "", std::nullopt, 0},
      {T{"a", ",", "b", ",", "c", ")"}, "a, b, c", std::nullopt, 5},
      {T{",", ")"}, ", ", std::nullopt, 1},
      {T{"a", ",", ")"}, "a, ", std::nullopt, 2},
      {T{",", "a", ")"}, ", a", std::nullopt, 2},
      {T{"(", "a", ")", ")"}, "(a)", std::nullopt, 3},
      {T{"g", "(", "a", ")", ",", "b", ")"}, "g(a), b", std::nullopt, 6},
      {T{"g", "(", "a", ",", "b", ")", ")"}, "g(a, b", std::nullopt, 5},  // ends on the first ")"
      {T{"a", ";"}, "Parse error, expected ',' but was ';'", Expected, 1},
      {T{"a", ":"}, "Parse error, expected ',' but was ':'", Expected, 1},
      {T{"a", "{"}, "Parse error, expected ',' but was '{'", Expected, 1},
      {T{"a", ","}, noMore, NoMore},
      {T{}, noMore, NoMore},
  };
  // A successful row leaves the cursor on the closing ")". In "g ( a , b ) )" the comma ends the
  // first expression inside g's parentheses, and the next one starts again at depth 0. So the ")"
  // at 5 closes the list and the one at 6 is left over.
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.tokens));
    orv::tokens = &c.tokens;  // loaded by hand: initParser refuses the empty list
    // Without these resets a row would start where the previous one stopped and add to its output.
    orv::tokenIndex = 0;
    orv::tokensReady = 0;
    orv::out.clear();
    try {
      orv::parseParameter();
      // Fatal on purpose: a row that should have failed has an error message in `expected`, which
      // would make no sense as output text.
      ASSERT_FALSE(c.failure) << "no failure";
      EXPECT_EQ(orv::out, c.expected);
      EXPECT_EQ(orv::tokenIndex, c.index);
    } catch (const orv::Failure& failure) {
      // Must be an ASSERT, since checkFailure reads the optional that this line tests.
      ASSERT_TRUE(c.failure) << "failed: " << failure.what();
      checkFailure(failure, c);
    }
  }
}

// ---- Statement lists and simple statements -----------------------------------------------------

TEST(Translate, DeclarationsAssignmentsAndReturn) {
  // A declaration and a return take a whole expression, an assignment exactly one token. So "var x
  // = f(a);" translates, while "x = f(1);" fails at index 3, on the "(" after the value f. A comma
  // ends an expression even inside parentheses, hence the failure at 6 for "var x = f(a, b);".
  checkTable({
      {T{"var", "x", "=", "1", ";"}, "x = 1;\n"},
      {T{"var", "x", ";"}, "x;\n"},
      {T{"var", "x", "=", ";"}, "x = ;\n"},
      {T{"var", "x", "=", "f", "(", "a", ")", ";"}, "x = f(a);\n"},
      {T{"var", "x", "=", "a", "=", "=", "b", ";"}, "x = a==b;\n"},
      {T{"var", "if", ";"}, "if;\n"},  // any token serves as the name
      {T{"x", "=", "1", ";"}, "x = 1;\n"},
      {T{"x", "=", ";", ";"}, "x = ;;\n"},  // the value is whatever token stands there
      {T{"$", "=", "1", ";"}, "$ = 1;\n"},  // "=" wins over "$"
      {T{"return", ";"}, "return ;\n"},
      {T{"return", "a", "+", "(", "b", ")", ";"}, "return a+(b);\n"},
      {T{"x", "=", "1", ";", "var", "y", ";", "return", "x", ";"}, "x = 1;\ny;\nreturn x;\n"},

      {T{"var", "x", "=", "f", "(", "a", ",", "b", ")", ";"},
       "Parse error, expected ';' but was ','", Expected, 6},
      {T{"var", "x", "1", ";"}, "Parse error, expected ';' but was '1'", Expected, 2},
      {T{"x", "=", "f", "(", "1", ")", ";"}, "Parse error, expected ';' but was '('", Expected, 3},
      {T{"x", "=", "!", "y", ";"}, "Parse error, expected ';' but was 'y'", Expected, 3},
      {T{"return", "f", "(", "1", ",", "2", ")", ";"}, "Parse error, expected ';' but was ','",
       Expected, 4},
      {T{"var"}, noMore, NoMore},
      {T{"var", "x"}, noMore, NoMore},
      {T{"var", "x", "=", "1"}, noMore, NoMore},
      {T{"x", "="}, noMore, NoMore},
      {T{"x", "=", ";"}, noMore, NoMore},
      {T{"return", "a"}, noMore, NoMore},
  });
}

// A statement that starts with no known form is read as a call, whatever its first token is: "VAR"
// and "{" both become names that lack their "(". After "$" come two argument lists, written to the
// left and right of the command.
TEST(Translate, CallsAndBuiltinCommandCalls) {
  // In "f(g(a, b));" the inner comma splits the argument, so the first ")" at 7 already ends the
  // list of f, and the second one, at 8, stands where ";" is required.
  checkTable({
      {T{"f", "(", ")", ";"}, "[] call f;\n"},
      {T{"f", "(", "a", ",", "b", ")", ";"}, "[a, b] call f;\n"},
      {T{"f", "(", "g", "(", "a", ")", ",", "\"s, t\"", ")", ";"}, "[g(a), \"s, t\"] call f;\n"},
      {T{"else", "(", ")", ";"}, "[] call else;\n"},  // neither keyword nor closing token
      {T{"true", "(", "x", ")", ";"}, "[x] call true;\n"},
      {T{"$", "b", "(", ")", "(", "x", ")", ";"}, "[] b [x];\n"},
      {T{"$", "b", "(", "a", ")", "(", "1", ",", "2", ")", ";"}, "[a] b [1, 2];\n"},
      {T{"$", "if", "(", ")", "(", ")", ";"}, "[] if [];\n"},

      {T{"x", ";"}, "Parse error, expected '(' but was ';'", Expected, 1},
      {T{"VAR", "x", ";"}, "Parse error, expected '(' but was 'x'", Expected, 1},
      {T{"{", "x", "=", "1", ";", "}"}, "Parse error, expected '(' but was 'x'", Expected, 1},
      {T{"f", "(", "a", ")", "(", "b", ")", ";"}, "Parse error, expected ';' but was '('", Expected,
       4},
      {T{"f", "(", ")", "\"hi\""}, "Parse error, expected ';' but was '\"hi\"'", Expected, 3},
      {T{"f", "(", "g", "(", "a", ",", "b", ")", ")", ";"}, "Parse error, expected ';' but was ')'",
       Expected, 8},
      {T{"f", "(", "a", ";"}, "Parse error, expected ',' but was ';'", Expected, 3},
      {T{"$", "b", "(", ")", ";"}, "Parse error, expected '(' but was ';'", Expected, 4},
      {T{"$", "b", "(", ")", "(", ")", ")"}, "Parse error, expected ';' but was ')'", Expected, 6},
      {T{"x"}, noMore, NoMore},
      {T{"f", "(", "a", ")"}, noMore, NoMore},
      {T{"f", "(", "a", ","}, noMore, NoMore},
      {T{"$"}, noMore, NoMore},
      {T{"$", "b", "(", ")", "(", ")"}, noMore, NoMore},
  });
}

// Everything between "sqf :" and the next "sqf" is copied with nothing between the tokens, and one
// line break follows. Keywords and braces mean nothing inside, and no ";" is needed after the
// closing "sqf". Without that closing token the copy runs to the end of the list and fails there.
TEST(Translate, InlineSqfBlocks) {
  checkTable({
      {T{"sqf", ":", "x", "=", "1", ";", "y", "=", "f", "(", "2", ")", ";", "sqf", "z", "=", "3",
         ";"},
       "x=1;y=f(2);\nz = 3;\n"},
      {T{"sqf", ":", "sqf"}, "\n"},
      {T{"sqf", ":", "if", "{", "\"a b\"", "}", "case", "sqf"}, "if{\"a b\"}case\n"},

      {T{"sqf", "sqf"}, "Parse error, expected ':' but was 'sqf'", Expected, 1},
      {T{"sqf", ":", "a", ";"}, noMore, NoMore},
      {T{"sqf"}, noMore, NoMore},
  });
}

// At the top level "}", "case" and "default" have no statement to close, so they are unexpected
// there. Inside a body the same tokens end the list, and the enclosing statement then says what it
// required instead.
TEST(Translate, StatementListsEndOnlyAtTheEndOrAtAClosingToken) {
  checkTable({
      {T{"if", "a", "{", "}", "x", "=", "1", ";"}, "if (a) then {\n};\nx = 1;\n"},
      {T{"x", "=", "1", ";", "}"}, "Parse error, unexpected '}'", FailureKind::Unexpected, 4},
      {T{"}"}, "Parse error, unexpected '}'", FailureKind::Unexpected, 0},
      {T{"case", "1", ":"}, "Parse error, unexpected 'case'", FailureKind::Unexpected, 0},
      {T{"f", "(", ")", ";", "default", ":"}, "Parse error, unexpected 'default'",
       FailureKind::Unexpected, 4},
      {T{}, "No tokens provided", FailureKind::NoTokens, -1},
  });
}

// ---- Conditionals and loops --------------------------------------------------------------------

TEST(Translate, IfAndElse) {
  // The translator adds its own parentheses and keeps those of the source, so "if (a)" comes out
  // as "if ((a))". A "case" in a body stops the statement list, and the if then asks for its "}",
  // so the kind is Expected and not Unexpected.
  checkTable({
      {T{"if", "x", "{", "}"}, "if (x) then {\n};\n"},
      {T{"if", "{", "}"}, "if () then {\n};\n"},
      {T{"if", "(", "a", ")", "{", "}"}, "if ((a)) then {\n};\n"},
      {T{"if", "x", "{", "}", "else", "{", "}"}, "if (x) then {\n} else {\n};\n"},
      {T{"if", "x", "{", "a", "=", "1", ";", "}", "else", "{", "b", "=", "2", ";", "}"},
       "if (x) then {\na = 1;\n} else {\nb = 2;\n};\n"},
      {T{"if", "x", "{", "}", "else", "{", "if", "y", "{", "}", "}"},
       "if (x) then {\n} else {\nif (y) then {\n};\n};\n"},
      // "else a = 2;" in the source: else and a run together, so there is no else branch.
      {T{"if", "x", "{", "}", "elsea", "=", "2", ";"}, "if (x) then {\n};\nelsea = 2;\n"},

      // "else if y {" in the source is one token before the brace.
      {T{"if", "x", "{", "}", "elseify", "{", "}"}, "Parse error, expected '(' but was '{'",
       Expected, 5},
      {T{"if", "x", "{", "}", "elseif", "(", "y", ")", "{", "}"},
       "Parse error, expected ';' but was '{'", Expected, 8},
      {T{"if", "x", ";", "{", "}"}, "Parse error, expected '{' but was ';'", Expected, 2},
      {T{"if", "x", "{", "}", "else", ";"}, "Parse error, expected '{' but was ';'", Expected, 5},
      {T{"if", "a", "{", "x", "=", "1", ";", "case", "2", ":", "}"},
       "Parse error, expected '}' but was 'case'", Expected, 7},
      {T{"if", "x", "{", "}", "else", "{", "default", ":", "}"},
       "Parse error, expected '}' but was 'default'", Expected, 6},
      {T{"if", "a", "{"}, noMore, NoMore},
      {T{"if", "x", "{", "a", "=", "1", ";"}, noMore, NoMore},
      {T{"if", "x", "{", "}", "else"}, noMore, NoMore},
      {T{"if", "x"}, noMore, NoMore},
  });
}

// Each header writes its expression into a different frame: while in braces, for as three braced
// parts, each after its body.
TEST(Translate, WhileForAndEach) {
  // All three parts of a for header end with ";", the last one too, so "i++ {" fails on the brace.
  // Each part counts parentheses from zero: a "(" opened in the first part does not match the ")"
  // at 11 in the third.
  checkTable({
      {T{"while", "x", "{", "if", "y", "{", "}", "}"}, "while {x} do {\nif (y) then {\n};\n};\n"},
      {T{"while", "(", "x", ")", "{", "}"}, "while {(x)} do {\n};\n"},
      {T{"for", ";", ";", ";", "{", "}"}, "for [{}, {}, {}] do {\n};\n"},
      {T{"for", "var", "i",   "=", "0", ";", "i", "<", "3", ";",
         "i",   "=",   "i+1", ";", "{", "x", "=", "i", ";", "}"},
       "for [{i=0}, {i<3}, {i=i+1}] do {\nx = i;\n};\n"},
      {T{"for", "i", "=", "0", ";", "i", "<", "3", ";", "i", "=", "i+1", ";", "{", "x", "=", "i",
         ";", "}"},
       "for [{i=0}, {i<3}, {i=i+1}] do {\nx = i;\n};\n"},
      // Only the first var is skipped.
      {T{"for", "var", "var", "i", "=", "0", ";", ";", ";", "{", "}"},
       "for [{vari=0}, {}, {}] do {\n};\n"},
      {T{"each", "list", "{", "}"}, "{\n} forEach (list);\n"},
      {T{"each", "{", "}"}, "{\n} forEach ();\n"},
      {T{"each", "(", "list", ")", "{", "}"}, "{\n} forEach ((list));\n"},
      {T{"each", "units", "(", "g", ")", "{", "heal", "(", "_x", ")", ";", "}"},
       "{\n[_x] call heal;\n} forEach (units(g));\n"},
      {T{"each", "a", "{", "each", "b", "{", "x", "=", "1", ";", "}", "}"},
       "{\n{\nx = 1;\n} forEach (b);\n} forEach (a);\n"},

      {T{"while", "x", ";", "{", "}"}, "Parse error, expected '{' but was ';'", Expected, 2},
      {T{"while", "a", "{", "default", ":", "}"}, "Parse error, expected '}' but was 'default'",
       Expected, 3},
      {T{"for", "i", "=", "0", ";", "i", "<", "3", ";", "i++", "{", "}"},
       "Parse error, expected ';' but was '{'", Expected, 10},
      {T{"for", "(", "i", "=", "0", ";", "i", "<", "3", ";", "i++", ")", "{", "}"},
       "Parse error, expected ';' but was ')'", Expected, 11},
      {T{"for", "i", "=", "0", ",", "j", "=", "0", ";", ";", ";", "{", "}"},
       "Parse error, expected ';' but was ','", Expected, 4},
      {T{"each", "f", "(", "a", ",", "b", ")", "{", "}"}, "Parse error, expected '{' but was ','",
       Expected, 4},
      {T{"each", "a", "{", "case", "1", ":", "}"}, "Parse error, expected '}' but was 'case'",
       Expected, 3},
      {T{"while", "x", "{"}, noMore, NoMore},
      {T{"for", "var"}, noMore, NoMore},
      {T{"for", ";", ";", ";"}, noMore, NoMore},
      {T{"each", "a", "{", "x", "=", "1", ";"}, noMore, NoMore},
  });
}

// ---- Switch ------------------------------------------------------------------------------------

TEST(Translate, SwitchLabelsAndCaseBodies) {
  // A label directly followed by "case" or by the closing "}" is written without a body, but one
  // followed by "default", or a default followed by "case", gets an empty one. Only labels may
  // stand directly in a switch, so "switch x { a = 1; }" fails on "a", where "}" is required.
  checkTable({
      {T{"switch", "x", "{", "}"}, "switch (x) do {\n};\n"},
      {T{"switch", "(", "x", ")", "{", "}"}, "switch ((x)) do {\n};\n"},
      {T{"switch", "x", "{", "case", "1", ":",       "a", "=", "1", ";", "case", "2",
         ":",      "b", "=", "2",    ";", "default", ":", "c", "=", "3", ";",    "}"},
       "switch (x) do {\ncase 1:\n{\na = 1;\n};\ncase 2:\n{\nb = 2;\n};\ndefault:\n{\nc = 3;\n};\n"
       "};\n"},
      // Consecutive labels share the body of the last one; a last label has no body.
      {T{"switch", "x", "{", "case", "1", ":", "case", "2", ":", "a", "=", "1", ";", "}"},
       "switch (x) do {\ncase 1:\ncase 2:\n{\na = 1;\n};\n};\n"},
      {T{"switch", "x", "{", "case", "(", "1", ")", ":", "}"}, "switch (x) do {\ncase (1):\n};\n"},
      {T{"switch", "x", "{", "default", ":", "}"}, "switch (x) do {\ndefault:\n};\n"},
      // Before or after default, the next label does not take the body away.
      {T{"switch", "x", "{", "case", "1", ":", "default", ":", "a", "=", "1", ";", "}"},
       "switch (x) do {\ncase 1:\n{\n};\ndefault:\n{\na = 1;\n};\n};\n"},
      {T{"switch", "x", "{", "default", ":", "case", "1", ":", "a", "=", "1", ";", "}"},
       "switch (x) do {\ndefault:\n{\n};\ncase 1:\n{\na = 1;\n};\n};\n"},
      {T{"switch", "x", "{", "default", ":", "a", "=", "1", ";", "default", ":", "b", "=", "2", ";",
         "}"},
       "switch (x) do {\ndefault:\n{\na = 1;\n};\ndefault:\n{\nb = 2;\n};\n};\n"},
      // A case body ends only at a label after the closing brace of a nested statement.
      {T{"switch", "x", "{", "case", "1",  ":", "switch", "y", "{",    "case", "2", ":", "a",
         "=",      "1", ";", "}",    "if", "z", "{",      "}", "case", "3",    ":", "}"},
       "switch (x) do {\ncase 1:\n{\nswitch (y) do {\ncase 2:\n{\na = 1;\n};\n};\nif (z) then "
       "{\n};\n};\ncase 3:\n};\n"},

      {T{"switch", "x", ";"}, "Parse error, expected '{' but was ';'", Expected, 2},
      {T{"switch", "x", "{", "case", "1", ",", "2", ":", "}"},
       "Parse error, expected ':' but was ','", Expected, 5},
      {T{"switch", "x", "{", "case", "{", "}"}, "Parse error, expected ':' but was '{'", Expected,
       4},
      {T{"switch", "x", "{", "default", "a", "=", "1", ";", "}"},
       "Parse error, expected ':' but was 'a'", Expected, 4},
      {T{"switch", "x", "{", "case", "1", ":", "{", "}", "}"},
       "Parse error, expected '(' but was '}'", Expected, 7},
      {T{"switch", "x", "{", "a", "=", "1", ";", "}"}, "Parse error, expected '}' but was 'a'",
       Expected, 3},
      {T{"switch", "x", "{", "case", "1", ":", "}", "x", "=", "1", ";", "}"},
       "Parse error, unexpected '}'", FailureKind::Unexpected, 11},
      {T{"switch", "x", "{"}, noMore, NoMore},
      {T{"switch", "x", "{", "case", "1"}, noMore, NoMore},
      {T{"switch", "x", "{", "case", "1", ":"}, noMore, NoMore},
      {T{"switch", "x", "{", "default"}, noMore, NoMore},
      {T{"switch", "x", "{", "case", "1", ":", "a", "=", "1", ";"}, noMore, NoMore},
  });
}

// ---- Function definitions ----------------------------------------------------------------------

TEST(Translate, FunctionDefinitions) {
  // Parameters are numbered from 0 in the order they are written; eleven of them take the index to
  // two digits. A comma before ")" adds no parameter. After a comma any token but ")" is taken as
  // a name: in "f(a, {}" the "{" is the second parameter and the failure falls on "}" at 6, while
  // directly after "(" a "{" is refused.
  checkTable({
      {T{"func", "f", "(", ")", "{", "}"}, "f = {\n};\n"},
      {T{"func", "add", "(", "a", ",", "b", ",", "c", ")", "{", "return", "a", ";", "}"},
       "add = {\na = _this select 0;\nb = _this select 1;\nc = _this select 2;\nreturn a;\n};\n"},
      {T{"func", "f", "(", "a", ",", "b", ",", "c", ",", "d", ",", "e", ",", "f",
         ",",    "g", ",", "h", ",", "i", ",", "j", ",", "k", ")", "{", "}"},
       "f = {\na = _this select 0;\nb = _this select 1;\nc = _this select 2;\nd = _this select "
       "3;\ne = _this select 4;\nf = _this select 5;\ng = _this select 6;\nh = _this select 7;\ni "
       "= _this select 8;\nj = _this select 9;\nk = _this select 10;\n};\n"},
      {T{"func", "f", "(", "a", ",", ")", "{", "}"}, "f = {\na = _this select 0;\n};\n"},
      {T{"func", "f", "(", "a", ",", ",", ")", "{", "}"},
       "f = {\na = _this select 0;\n, = _this select 1;\n};\n"},
      {T{"func", "if", "(", "a", ")", "{", "}"}, "if = {\na = _this select 0;\n};\n"},
      {T{"func", "f", "(", ")", "{", "func", "g", "(", ")", "{", "}", "}"},
       "f = {\ng = {\n};\n};\n"},
      {T{"func", "f", "(", ")", "{", "}", "func", "g", "(", "x", ")", "{", "}"},
       "f = {\n};\ng = {\nx = _this select 0;\n};\n"},

      {T{"func", "f", "(", "a", ";", "b", ")", "{", "}"}, "Parse error, expected ',' but was ';'",
       Expected, 4},
      {T{"func", "f", "(", "a", "=", "1", ")", "{", "}"}, "Parse error, expected ',' but was '='",
       Expected, 4},
      {T{"func", "f", "(", "a", "(", "b", ")", ")", "{", "}"},
       "Parse error, expected ',' but was '('", Expected, 4},
      {T{"func", "f", "(", ",", "a", ")", "{", "}"}, "Parse error, expected ',' but was 'a'",
       Expected, 4},
      {T{"func", "f", "(", "{", "}"}, "Parse error, expected ')' but was '{'", Expected, 3},
      {T{"func", "f", "(", "a", "{", "}"}, "Parse error, expected ',' but was '{'", Expected, 4},
      {T{"func", "f", "(", "a", ",", "{", "}"}, "Parse error, expected ',' but was '}'", Expected,
       6},
      {T{"func", "(", "a", ")", "{", "}"}, "Parse error, expected '(' but was 'a'", Expected, 2},
      {T{"func", "f", "(", ")", ";"}, "Parse error, expected '{' but was ';'", Expected, 4},
      {T{"func", "f", "(", ")", "{", "case", "1", ":", "}"},
       "Parse error, expected '}' but was 'case'", Expected, 5},
      {T{"func"}, noMore, NoMore},
      {T{"func", "f", "(", "a", ","}, noMore, NoMore},
      {T{"func", "f", "(", ")", "{"}, noMore, NoMore},
  });
}

// ---- Limits ------------------------------------------------------------------------------------

// One kind of body, nested: `open` holds the tokens before a body and `close` those after it;
// `opener` is the position in `open` of the token that opens the body. Each level writes `before`
// and `after` around the level inside it; the innermost body holds "x = 1;".
struct Nesting {
  // Shown in the trace, to tell which kind of body failed.
  const char* name;
  // The views refer to string literals, which last as long as the program, so the table and the
  // lists built from it can keep them.
  std::vector<std::string_view> open, close;
  // Needed to work out where a list that is one level too deep must fail.
  size_t opener;
  std::string before, after;
};

// The braces of a switch do not count as a level of their own: a level of the "case" kind holds a
// switch and a case body, and still reaches the same limit as the others. Its opener is the ":",
// because a case body has no brace in the source.
const Nesting nestings[] = {
    {"then", {"if", "c", "{"}, {"}"}, 2, "if (c) then {\n", "};\n"},
    // The empty then-body beside each else-body is as deep, and is the first to fail.
    {"else", {"if", "c", "{", "}", "else", "{"}, {"}"}, 2, "if (c) then {\n} else {\n", "};\n"},
    {"while", {"while", "c", "{"}, {"}"}, 2, "while {c} do {\n", "};\n"},
    {"for", {"for", ";", ";", ";", "{"}, {"}"}, 4, "for [{}, {}, {}] do {\n", "};\n"},
    {"each", {"each", "c", "{"}, {"}"}, 2, "{\n", "} forEach (c);\n"},
    {"case",
     {"switch", "c", "{", "case", "1", ":"},
     {"}"},
     5,
     "switch (c) do {\ncase 1:\n{\n",
     "};\n};\n"},
    {"default",
     {"switch", "c", "{", "default", ":"},
     {"}"},
     4,
     "switch (c) do {\ndefault:\n{\n",
     "};\n};\n"},
    {"func", {"func", "f", "(", ")", "{"}, {"}"}, 4, "f = {\n", "};\n"},
};

// Puts `depth` copies of `open` before one assignment and as many copies of `close` after it.
// Depth 2 of the while kind gives "while c { while c { x = 1 ; } }". A depth of 0 leaves the bare
// assignment.
T nested(const Nesting& kind, int depth) {
  T tokens;
  for (int i = 0; i < depth; ++i) {
    for (std::string_view text : kind.open) tokens.append(text);
  }
  for (std::string_view text : {"x", "=", "1", ";"}) tokens.append(text);
  for (int i = 0; i < depth; ++i) {
    for (std::string_view text : kind.close) tokens.append(text);
  }
  return tokens;
}

// Tries each kind one level past the limit and then exactly at it.
TEST(Limits, EveryKindOfBodyNestsTenThousandDeepAndNoDeeper) {
  for (const Nesting& kind : nestings) {
    SCOPED_TRACE(kind.name);
    // Too deep first: a failed translation must not leave its depth to the next one.
    T tooDeep = nested(kind, orv::kMaxNesting + 1);
    try {
      orv::Parse(tooDeep);
      ADD_FAILURE() << "depth " << orv::kMaxNesting + 1 << " translated";
    } catch (const orv::Failure& failure) {
      EXPECT_EQ(failure.what(), std::string("Nesting too deep"));
      EXPECT_EQ(failure.kind(), FailureKind::NestingTooDeep);
      // The allowed levels take up kMaxNesting whole copies of `open`, and the next copy fails at
      // its opener. For while, with 3 tokens a level, that is token 3 * kMaxNesting + 2.
      EXPECT_EQ(failure.tokenIndex(),
                static_cast<int64_t>(orv::kMaxNesting * kind.open.size() + kind.opener));
    }
    T deepest = nested(kind, orv::kMaxNesting);
    // The output mirrors the nesting: all the opening texts, the innermost statement once, then
    // all the closing texts.
    std::string expected = orvtest::repeat(kind.before, orv::kMaxNesting) + "x = 1;\n" +
                           orvtest::repeat(kind.after, orv::kMaxNesting);
    // Caught here so that one kind's failure is reported with its token and the loop still goes on
    // to the remaining kinds.
    try {
      EXPECT_TRUE(orvtest::sameText(orv::Parse(deepest), expected));
    } catch (const orv::Failure& failure) {
      ADD_FAILURE() << failure.what() << " at token " << failure.tokenIndex();
    }
  }
}

// Length alone must not run into the nesting limit: statements in a row add no depth, and bodies
// side by side must each give their level back when they end.
TEST(Limits, AMillionStatementsAndAHundredThousandLabelsTranslate) {
  constexpr size_t kStatements = 1000000;
  T statements;
  for (size_t i = 0; i < kStatements; ++i) {
    for (std::string_view text : {"x", "=", "1", ";"}) statements.append(text);
  }
  EXPECT_TRUE(orvtest::sameText(orv::Parse(statements), orvtest::repeat("x = 1;\n", kStatements)));

  // Counts rounds of ten tokens, each with two labels that share one body. So there are 200000
  // labels and 100000 bodies, in a list of 1000004 tokens.
  constexpr size_t kLabels = 100000;
  T labels{"switch", "c", "{"};
  for (size_t i = 0; i < kLabels; ++i) {
    for (std::string_view text : {"case", "1", ":", "case", "2", ":", "x", "=", "1", ";"}) {
      labels.append(text);
    }
  }
  // Closes the switch itself; the case bodies have no closing token of their own and end at the
  // next label or here.
  labels.append("}");
  EXPECT_TRUE(orvtest::sameText(orv::Parse(labels),
                                "switch (c) do {\n" +
                                    orvtest::repeat("case 1:\ncase 2:\n{\nx = 1;\n};\n", kLabels) +
                                    "};\n"));
}

}  // namespace
