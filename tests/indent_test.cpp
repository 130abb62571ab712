// The --indent pass: four spaces per open body on the lines the translator starts, and not one
// byte of token text changed.
#include "orv/indent/indent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orv/base/output.h"
#include "orv/parser.h"
#include "orv/tokenizer.h"

namespace {

struct IndentCase {
  std::string name;
  std::string source;
  std::string indented;  // the translation with --indent, without orvc's final line feed
};

// Indents by the shape edits noted while translating, as orvc does, and checks that translating
// the marked tokens again gives the same, and so does indenting in place.
std::string translate(const std::string& source, std::string* indented,
                      orv::SqfMode mode = orv::SqfMode::Literal) {
  const orv::TranslateOptions options{mode};
  orv::NullOutput listings;
  orv::TokenList tokens = orv::Tokenize(source, listings, options);
  std::string sqf = orv::Parse(tokens, options);
  const orv::ShapeEdits edits = orv::lastShapeEdits();
  *indented = orv::indentOutput(sqf, tokens, options, edits);
  EXPECT_EQ(*indented, orv::indentOutput(sqf, tokens, options));
  // Indenting in place gives the same however little spare capacity the string has.
  for (size_t room : {0, 1, 3, 16}) {
    std::string inPlace;
    inPlace.reserve(sqf.size() + room);
    inPlace.assign(sqf);
    orv::indentInPlace(inPlace, tokens, options, edits);
    EXPECT_EQ(inPlace, *indented) << "with room for " << room << " more bytes";
  }
  // And so does indenting in parallel chunks, wherever they start.
  for (size_t parts : {2, 3, 5, 8}) {
    std::string inParts = sqf;
    orv::indentInPlace(inParts, tokens, options, edits, parts);
    EXPECT_EQ(inParts, *indented) << "in " << parts << " parts";
  }
  return sqf;
}

// Takes the leading blanks off every line. Right for these cases, none of which has a string
// with a line that starts with a blank.
std::string unindent(const std::string& text) {
  std::string plain;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && c == ' ') continue;
    lineStart = c == '\n';
    plain.push_back(c);
  }
  return plain;
}

TEST(Indent, FourSpacesPerOpenBodyOnTheTranslatorsLines) {
  const IndentCase cases[] = {
      {"flat statements stay flat", "var x = 1; f(x);", "x = 1;\n[x] call f;\n"},
      {"if and else", "if a { x = 1; } else { y = 2; }",
       "if (a) then {\n    x = 1;\n} else {\n    y = 2;\n};\n"},
      {"nested loops", "while a { for i = 0; i < 2; i = i + 1; { each l { g(); } } }",
       "while {a} do {\n"
       "    for [{i=0}, {i<2}, {i=i+1}] do {\n"
       "        {\n"
       "            [] call g;\n"
       "        } forEach (l);\n"
       "    };\n"
       "};\n"},
      {"empty bodies", "if a { } while b { }", "if (a) then {\n};\nwhile {b} do {\n};\n"},
      {"switch with shared labels and default",
       "switch a { case 1: case 2: x = 1; default: y = 2; }",
       "switch (a) do {\n"
       "    case 1:\n"
       "    case 2:\n"
       "    {\n"
       "        x = 1;\n"
       "    };\n"
       "    default:\n"
       "    {\n"
       "        y = 2;\n"
       "    };\n"
       "};\n"},
      {"function with parameters", "func f(a, b) { return a; }",
       "f = {\n    a = _this select 0;\n    b = _this select 1;\n    return a;\n};\n"},
      {"a string's lines are token text", "if a { hint(\"one {\n} two\nthree\"); x = 1; }",
       "if (a) then {\n    [\"one {\n} two\nthree\"] call hint;\n    x = 1;\n};\n"},
      {"an escaped quote does not end the string", "if a { s = \"a\\\"\n}\"; }",
       "if (a) then {\n    s = \"a\\\"\n}\";\n};\n"},
      {"sqf blocks that look like a body opening or closing",
       "if a { sqf: { sqf sqf: }; sqf sqf: x = { sqf sqf: } else { sqf y = 1; }",
       "if (a) then {\n    {\n    };\n    x={\n    }else{\n    y = 1;\n};\n"},
      {"an empty sqf block stays an empty line", "if a { sqf: sqf }", "if (a) then {\n\n};\n"},
      {"sqf after a case label that ends in the word sqf",
       "switch a { case sqf: sqf: { sqf x = 1; }",
       "switch (a) do {\n    case sqf:\n    {\n        {\n        x = 1;\n    };\n};\n"},
      {"a case label ends at its colon, not at a later sqf", "switch a { case f(b): sqf: }; sqf }",
       "switch (a) do {\n    case f(b):\n    {\n        };\n    };\n};\n"},
      {"the word case outside a switch", "x = case; if a { sqf: }; sqf }",
       "x = case;\nif (a) then {\n    };\n};\n"},
      {"a variable named by a closing brace", "if a { var }; var } = 2; }",
       "if (a) then {\n    };\n    } = 2;\n};\n"},
      {"a function and a parameter named by a closing brace", "func } (}) { x = 1; }",
       "} = {\n    } = _this select 0;\n    x = 1;\n};\n"},
  };
  for (const IndentCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string indented;
    std::string plain = translate(c.source, &indented);
    EXPECT_EQ(indented, c.indented);
    EXPECT_EQ(unindent(indented), plain);
  }
}

// Engine SQF splits into lines by SQF's string rule, as an engine reads it: a backslash escapes
// nothing and a quote inside a string is doubled. So a string ending in a backslash ends there,
// and no whitespace goes where the engine reads a string, also after an sqf block whose text
// leaves one open.
TEST(Indent, EngineSqfSplitsByTheEnginesStringRule) {
  const IndentCase cases[] = {
      {"a string ending in a backslash, then one holding a line feed",
       "if a { var p = \"C:\\\\\"; var t = \"two\nlines\"; x = 1; }",
       "if (a) then {\n    p = \"C:\\\";\n    t = \"two\nlines\";\n    x = 1;\n};\n"},
      {"doubled quotes", "if a { s = \"say \\\"hi\\\"\n}\"; y = 2; }",
       "if (a) then {\n    s = \"say \"\"hi\"\"\n}\";\n    y = 2;\n};\n"},
      {"an sqf block that leaves a string open", "if a { sqf: x = \"a\\\"b\"; sqf y = 1; }",
       "if (a) then {\n    x = \"a\\\"b\";\ny = 1;\n};\n"},
      {"a second one that closes it",
       "if a { sqf: x = \"a\\\"b\"; sqf y = 1; sqf: w = \"c\\\"d\"; sqf if b { z = 2; } }",
       "if (a) then {\n    x = \"a\\\"b\";\ny = 1;\nw = \"c\\\"d\";\n    if (b) then {\n        z "
       "= "
       "2;\n    };\n};\n"},
  };
  for (const IndentCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string indented;
    std::string plain = translate(c.source, &indented, orv::SqfMode::Engine);
    EXPECT_EQ(indented, c.indented);
    EXPECT_EQ(unindent(indented), plain);
  }
}

// Blocks whose quotes, line feeds or backslashes would split the text into other lines than their
// emptied form does, as token lists no lexer gives but the translator accepts: indenting by the
// noted edits still matches translating the marked tokens again.
TEST(Indent, BlocksThatWouldSplitTheLinesOtherwise) {
  const std::vector<orv::TokenList> lists = [] {
    std::vector<orv::TokenList> made;
    made.push_back(
        orv::TokenList{"if", "a", "{", "sqf", ":", "\"{", "sqf", "s", "=", "\"\n}\"", ";", "}"});
    made.push_back(orv::TokenList{"if", "a", "{", "sqf", ":", "x\\", "sqf", "if", "b", "{", "y",
                                  "=", "1", ";", "}", "}"});
    made.push_back(
        orv::TokenList{"if", "a", "{", "sqf", ":", "\"\n};\n\"", "sqf", "var", "}", ";", "}"});
    made.push_back(
        orv::TokenList{"if", "a", "{", "s", "=", "\"", ";", "sqf", ":", "\"", "sqf", "}"});
    return made;
  }();
  for (const orv::TokenList& tokens : lists) {
    SCOPED_TRACE(tokens.listing());
    for (orv::SqfMode mode : {orv::SqfMode::Literal, orv::SqfMode::Engine}) {
      orv::TranslateOptions options{mode};
      std::string sqf = orv::Parse(tokens, options);
      std::string indented = orv::indentOutput(sqf, tokens, options, orv::lastShapeEdits());
      EXPECT_EQ(indented, orv::indentOutput(sqf, tokens, options));
    }
  }
  std::string sqf = orv::Parse(lists[0]);
  EXPECT_EQ(orv::indentOutput(sqf, lists[0], {}, orv::lastShapeEdits()),
            "if (a) then {\n    \"{\ns = \"\n    }\";\n};\n");
}

// A string line that starts with blanks keeps them, and the blanks of the lines the translator
// started are exactly the indentation.
TEST(Indent, LeavesTheBlanksInsideStringsAlone) {
  std::string indented;
  std::string plain = translate("while a { s = \"x\n    y\"; }", &indented);
  EXPECT_EQ(plain, "while {a} do {\ns = \"x\n    y\";\n};\n");
  EXPECT_EQ(indented, "while {a} do {\n    s = \"x\n    y\";\n};\n");
}

// Line ends are scanned 64 bytes at a time, carrying the string and backslash state from one block
// to the next: a string holding an escaped quote, line feeds, a line that looks like a body's end
// and an escaped backslash splits the same wherever the blocks fall.
TEST(Indent, StringsSplitTheSameWhereverTheBlocksFall) {
  for (size_t pad = 0; pad < 140; ++pad) {
    SCOPED_TRACE(pad);
    std::string text(pad, 'p');
    std::string indented;
    translate("if a { v = \"" + text + "\"; s = \"q\\\"\n};\n\\\\\"; if b { w = 1; } }", &indented);
    EXPECT_EQ(indented, "if (a) then {\n    v = \"" + text +
                            "\";\n    s = \"q\\\"\n};\n\\\\\";\n    if (b) then {\n        w = "
                            "1;\n    };\n};\n");
  }
}

// Parallel chunks start at a line feed after an even share of the text, which may lie inside a
// string, and may begin with closing lines that reach depth 0 (token texts no lexer gives, but the
// translator accepts): every chunk count gives what a single pass gives.
TEST(Indent, StretchesSideBySideMatchOneWalk) {
  orv::TokenList tokens;
  for (int i = 0; i < 30; ++i) {
    for (const char* token : {"if", "a", "{", "s", "=", "\"x\n};\n\ny {\n\"", ";", "}"}) {
      tokens.append(token);
    }
    if (i % 3 == 0) {
      for (const char* token : {"x", "=", "\n};\n};", ";", "while", "b", "{", "sqf", ":", "{ };",
                                "sqf", "var", "}", ";", "}"}) {
        tokens.append(token);
      }
    }
  }
  for (orv::SqfMode mode : {orv::SqfMode::Literal, orv::SqfMode::Engine}) {
    orv::TranslateOptions options{mode};
    const std::string sqf = orv::Parse(tokens, options);
    const orv::ShapeEdits edits = orv::lastShapeEdits();
    std::string oneWalk = sqf;
    orv::indentInPlace(oneWalk, tokens, options, edits, 1);
    ASSERT_NE(oneWalk, sqf);
    EXPECT_EQ(oneWalk, orv::indentOutput(sqf, tokens, options));
    for (size_t parts = 2; parts <= 40; ++parts) {
      std::string inParts = sqf;
      orv::indentInPlace(inParts, tokens, options, edits, parts);
      ASSERT_EQ(inParts, oneWalk) << "in " << parts << " parts";
    }
  }
}

// Deep nesting adds more blanks than the text has bytes: they no longer fit before the text still
// to be read, and the rest is written separately.
TEST(Indent, MoreBlanksThanText) {
  constexpr int kDepth = 40;
  std::string source;
  std::string expected;
  for (int depth = 0; depth < kDepth; ++depth) {
    source += "if a { ";
    expected += std::string(4 * depth, ' ') + "if (a) then {\n";
  }
  source += "x = 1;";
  expected += std::string(4 * kDepth, ' ') + "x = 1;\n";
  for (int depth = kDepth; depth-- > 0;) {
    source += " }";
    expected += std::string(4 * depth, ' ') + "};\n";
  }
  std::string indented;
  std::string plain = translate(source, &indented);
  EXPECT_GT(indented.size(), 2 * plain.size());
  EXPECT_EQ(indented, expected);
}

}  // namespace
