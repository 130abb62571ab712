// The formatter: the canonical layout, and that it never changes what a program means. Every
// fixture, generated program and random source is formatted, translated in both modes beside
// the original, and formatted again.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/programGenerator.h"
#include "orv/compile.h"
#include "orv/format/format.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

// What a translation makes of a source: its SQF, or its failure's message.
std::string meaning(const std::string& source, orv::SqfMode mode) {
  orv::CompileOptions options;
  options.mode = mode;
  // Only the SQF or the failure's message is returned, so warnings take no part in the comparison.
  options.warnings.none = true;
  orv::Compilation compilation = orv::compile(std::string_view(source), options);
  // The prefix keeps a failed translation apart from SQF that happens to read like its message. A
  // source that fails has to fail with the same message once formatted; positions stay out of the
  // comparison, since formatting moves them.
  if (compilation.failure) return "failure: " + compilation.failure->message();
  return compilation.sqf;
}

// Formatting keeps the meaning in both modes, and formatting the result changes nothing more.
void expectFormattingKeepsMeaning(const std::string& source, const std::string& name) {
  SCOPED_TRACE(name);
  // The second argument is given only in this call, the one whose edits are read further down.
  orv::Formatting once = orv::formatSource(source, true);
  // Checked for every source, failing ones included: both sides may be failures, as long as they
  // are the same failure.
  EXPECT_EQ(meaning(once.text, orv::SqfMode::Engine), meaning(source, orv::SqfMode::Engine))
      << "source:\n"
      << source << "\nformatted:\n"
      << once.text;
  // Literal mode is compared only for sources that pass this test; for the others, engine mode
  // alone has to agree.
  if (orv::literalReadsAlike(source)) {
    EXPECT_EQ(meaning(once.text, orv::SqfMode::Literal), meaning(source, orv::SqfMode::Literal))
        << "source:\n"
        << source << "\nformatted:\n"
        << once.text;
  }
  // The formatted text must be a fixed point. For a failing source this also means that the part
  // kept as written is kept again on the second pass.
  EXPECT_EQ(orv::formatSource(once.text).text, once.text) << "source:\n" << source;
  // The edits make the same text.
  std::string edited = source;
  // Edits hold offsets into the original source, so they are applied from the last to the first.
  // In "var   total=a+b;", replacing the three blanks at 3 to 6 by one shortens the text by two
  // bytes; done first, it would shift the place of every later edit.
  for (auto edit = once.edits.rbegin(); edit != once.edits.rend(); ++edit) {
    edited.replace(edit->begin, edit->end - edit->begin, edit->text);
  }
  EXPECT_EQ(edited, once.text);
}

TEST(Format, CanonicalLayout) {
  struct Case {
    const char* name;
    std::string source;
    std::string formatted;
  };
  // A hex escape takes in every hex digit that follows it. The rows get by without splitting a
  // literal because x, a slash, a blank or punctuation comes after \xBF; a word starting with a to
  // f there would need a split literal.
  const Case cases[] = {
      {"statements a line, blanks around operators and after commas",
       "var   total=a+b;x=1;  f( a,b );", "var total = a+b;\nx = 1;\nf(a, b);\n"},
      {"bodies indented by four blanks, else on the closing brace's line",
       "if a<=b&&!c{hint(\"x\");}else{if x {y=1;}}",
       "if a <= b && !c {\n    hint(\"x\");\n} else {\n    if x {\n        y = 1;\n    }\n}\n"},
      {"a function, a for header, a loop",
       "func add(_a,_b){return _a+_b;}\nfor var _i=0;_i<3;_i=_i+1;{ f(_i); }each l{g(_x);}",
       "func add(_a, _b) {\n    return _a+_b;\n}\nfor var _i = 0; _i < 3; _i = _i+1; {\n    "
       "f(_i);\n}\neach l {\n    g(_x);\n}\n"},
      {"case labels under the switch, their bodies under them",
       "switch w { case \"rain\": case 2: stay(); default: go(); }",
       "switch w {\n    case \"rain\":\n    case 2:\n        stay();\n    default:\n        "
       "go();\n}\n"},
      {"command forms and compound operators",
       "$setPos(player)(getPos(base));var d=$distance(p)(b);if a!=b||c==d{}",
       "$setPos(player)(getPos(base));\nvar d = $distance(p)(b);\nif a != b || c == d {\n}\n"},
      {"comments stay where they stand; one blank line of several is kept",
       "// head\nx=1; // after x\n\n\n/* own\n   line */\ny=2; /* inline */ z=3;",
       "// head\nx = 1; // after x\n\n/* own\n   line */\ny = 2; /* inline */\nz = 3;\n"},
      {"joined words are written as the compiler reads them",
       "var total = base price;\nx = fo rmat;", "var total = baseprice;\nx = format;\n"},
      {"an inline block keeps its text; only the blanks around it change",
       "sqf:   hint  str _pos;   sqf\nif a {sqf:\n  a = 1;\n    b = 2;\nsqf\n}",
       "sqf: hint  str _pos; sqf\nif a {\n    sqf:\n        a = 1;\n    b = 2;\n    sqf\n}\n"},
      {"a keyword before a quote keeps the blank or its absence", "return\"x\";\nreturn \"y\";",
       "return\"x\";\nreturn \"y\";\n"},
      {"CR LF line ends stay CR LF", "x=1;\r\ny=2;\r\n", "x = 1;\r\ny = 2;\r\n"},
      {"text dropped at the end is kept as it stands", "x=1;\nleft over", "x = 1;\nleft over"},
      {"a source without tokens keeps its comments", "  /* a */  // b\n", "/* a */ // b\n"},
      {"an empty source stays empty", "", ""},
      {"a byte order mark stays in front", "\xEF\xBB\xBF// c\nx=1;", "\xEF\xBB\xBF// c\nx = 1;\n"},
      {"a byte order mark, then a word that begins with its bytes", "\xEF\xBB\xBF \xEF\xBB\xBFx=1;",
       "\xEF\xBB\xBF\xEF\xBB\xBFx = 1;\n"},
      {"a byte order mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"dropped text that begins with a byte order mark", " \xEF\xBB\xBF\nleft",
       " \xEF\xBB\xBF\nleft"},
      // Joined, E0 BB BF would be UTF-8 and change how engine mode reads every byte from 0x80.
      {"a word with bytes from 0x80 in a source that is not UTF-8 stays as written",
       "x = a\xE0\xBB \xBF;", "x = a\xE0\xBB \xBF;\n"},
      // Joined, the word's first bytes would be a byte order mark, which engine mode skips.
      {"a word that begins with a byte order mark", "\n\xEF\xBB\xBFx=1;", " \xEF\xBB\xBFx = 1;\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    orv::Formatting formatting = orv::formatSource(test.source);
    // The exact text is checked first. The meaning check then formats the source again, so every
    // expected text in the table must also survive a second pass unchanged.
    EXPECT_EQ(formatting.text, test.formatted);
    // Text dropped at the end, comments alone and an empty source do not count as failures for the
    // formatter.
    EXPECT_FALSE(formatting.failure);
    expectFormattingKeepsMeaning(test.source, test.name);
  }
}

// A source that does not translate is formatted up to the statement that fails and kept as it
// stands from there.
TEST(Format, FailingSourceIsFormattedUpToTheStatementThatFails) {
  struct Case {
    const char* name;
    std::string source;
    std::string formatted;
    const char* message;
  };
  // In the first row a and b are laid out, while "c=3;" stays unspaced although it would be valid
  // alone: nothing is formatted from the failing statement on. In the third row the kept text
  // starts at the stray brace, so no line break comes before it.
  const Case cases[] = {
      {"a statement that fails in the middle", "a=1;b=2;\nx = max{a};\nc=3;",
       "a = 1;\nb = 2;\nx = max{a};\nc=3;", "Parse error, expected ';' but was '{'"},
      {"a body never closed: every statement before the end is whole", "func f(){\nx=1;\n  y=2;",
       "func f() {\n    x = 1;\n    y = 2;", "No more tokens"},
      {"a stray closing brace", "a=1;}b=2;", "a = 1;}b=2;", "Parse error, unexpected '}'"},
      // Its first bytes, without the line end before them, would read as a byte order mark.
      {"failing from the first statement, the source stays whole", "\r\n\xEF\xBB\xBFx y;",
       "\r\n\xEF\xBB\xBFx y;", "Parse error, expected '(' but was ';'"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    orv::Formatting formatting = orv::formatSource(test.source);
    EXPECT_EQ(formatting.text, test.formatted);
    // Fatal, because the next check dereferences the failure.
    ASSERT_TRUE(formatting.failure);
    EXPECT_EQ(formatting.failure->message(), test.message);
    // keptFrom is an offset into the source, not into the result, so the tails are lined up from
    // their ends. If it is 4 in "a=1;}b=2;", the five bytes "}b=2;" must also be the last five of
    // "a = 1;}b=2;".
    EXPECT_EQ(test.source.substr(formatting.keptFrom),
              formatting.text.substr(formatting.text.size() -
                                     (test.source.size() - formatting.keptFrom)));
    expectFormattingKeepsMeaning(test.source, test.name);
  }
}

TEST(Format, RangeFormatsTheWholeStatementsItTouches) {
  // The spacing is uneven on purpose of the checks: whatever a range leaves alone still shows its
  // two-blank indent, missing blanks or three blanks before z.
  const std::string source = "x=1;\nfunc f(_a){\n  y=_a+1;   z=2;\n  if y {w=3;}\n}\nv=4;\n";
  struct Case {
    const char* name;
    std::string touched;  // the range: this text's place in the source
    std::string formatted;
  };
  // Touching "y=_a" lays out all of "y=_a+1;" but not z on the same line. Touching "func" takes in
  // the whole body, yet x before it and v after it stay as written.
  const Case cases[] = {
      {"one statement of a body", "y=_a",
       "x=1;\nfunc f(_a){\n  y = _a+1;   z=2;\n  if y {w=3;}\n}\nv=4;\n"},
      {"two statements of a body", "z=2;\n  if",
       "x=1;\nfunc f(_a){\n  y=_a+1;   z = 2;\n    if y {\n        w = 3;\n    }\n}\nv=4;\n"},
      {"the function's own line: the whole function", "func",
       "x=1;\nfunc f(_a) {\n    y = _a+1;\n    z = 2;\n    if y {\n        w = 3;\n    "
       "}\n}\nv=4;\n"},
      {"statements of the top level", "1;\nfunc",
       "x = 1;\nfunc f(_a) {\n    y = _a+1;\n    z = 2;\n    if y {\n        w = 3;\n    "
       "}\n}\nv=4;\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The first occurrence counts, so a new row needs text that is not found earlier in the
    // source.
    size_t begin = source.find(test.touched);
    ASSERT_NE(begin, std::string::npos);
    std::string edited = source;
    // The range's end is one past its last byte: "func" is 5 to 9.
    std::vector<orv::SourceEdit> edits =
        orv::formatRange(source, begin, begin + test.touched.size());
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
      edited.replace(edit->begin, edit->end - edit->begin, edit->text);
    }
    EXPECT_EQ(edited, test.formatted);
  }
}

TEST(Format, FixturesKeepTheirMeaning) {
  size_t files = 0;
  for (const char* folder : {"tests/cases", "tests/warnings", "fuzz/corpus/programs"}) {
    // Subfolders are not searched, and a missing folder throws, which fails the test.
    for (const auto& entry : fs::directory_iterator(fs::path(ORV_SOURCE_DIR) / folder)) {
      if (entry.path().extension() != ".orv") continue;
      expectFormattingKeepsMeaning(orvtest::readFile(entry.path()), entry.path().string());
      ++files;
    }
  }
  // Without this, folders holding no .orv file would let the test pass with nothing checked.
  EXPECT_GT(files, 0u);
}

TEST(Format, GeneratedProgramsKeepTheirMeaning) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    std::string program = orvbench::generateProgram(20000, seed);
    expectFormattingKeepsMeaning(program, "generated program, seed " + std::to_string(seed));
    // A failed EXPECT does not end the test, so the loop stops itself; each failure prints the
    // whole program and its formatted text.
    if (HasFailure()) return;
  }
}

// Pseudo-random sources built mostly from the characters and pieces that steer the lexer, the
// layout and the translator.
TEST(Format, RandomSourcesKeepTheirMeaning) {
  // Neighbouring pieces can fuse: "for" and "mat" give "format", "/" and "*" open a comment. The
  // blank is listed twice to be drawn twice as often. \xC3\xA9 is valid UTF-8 and a lone \x80 is
  // not, so both kinds of source arise. Changing the list changes the sources drawn from the same
  // seed.
  const std::vector<std::string> pieces = {
      "/",   "*",    "//",     "/*",    "*/",   "\"",      "\\",     "=",   ";",        "{",
      "}",   "(",    ")",      "<",     ">",    "!",       ",",      ":",   "&",        "|",
      "$",   " ",    " ",      "\n",    "\n\n", "\t",      "\r\n",   "a",   "x",        "1",
      "var", "VaR",  "if",     "else",  "case", "default", "return", "sqf", "sqf:",     "mat",
      "for", "func", "switch", "while", "each", "true",    "_",      "+",   "\xC3\xA9", "\x80"};
  std::mt19937 random(20260105);  // fixed seed: the same sources on every run
  for (int round = 0; round < 6000; ++round) {
    std::string source;
    // From 0 to 39 pieces, so empty sources occur too. Plain remainders of mt19937 give the same
    // values with every standard library, which its distributions do not promise.
    size_t length = random() % 40;
    for (size_t k = 0; k < length; ++k) source.append(pieces[random() % pieces.size()]);
    expectFormattingKeepsMeaning(source, "random source " + std::to_string(round));
    if (HasFailure()) return;  // one reported source is enough
  }
}

}  // namespace
