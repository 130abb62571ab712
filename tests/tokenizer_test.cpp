// The lexer's rules and tables: the lexical rules themselves, comment removal and its helpers, the
// tokenizer's rules, and the CODE and TOKENS listings it writes.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/programGenerator.h"
#include "orv/base/output.h"
#include "orv/comments.h"
#include "orv/lexicalRules.h"
#include "orv/positionScan.h"
#include "orv/scanner.h"
#include "orv/sourceEncoding.h"
#include "orv/tokenizer.h"
#include "support/text.h"

namespace {

using namespace std::string_literals;
using Texts = std::vector<std::string>;

Texts textsOf(const orv::TokenList& list) {
  Texts texts;
  for (size_t i = 0; i < list.size(); ++i) texts.emplace_back(list[i].token);
  return texts;
}

std::string tokensListing(const Texts& tokens) {
  std::string body;
  for (const std::string& token : tokens) body += token + "\n";
  return body;
}

// ---- Lexical rules -----------------------------------------------------------------------------

TEST(LexicalRules, ASourceByteIsWrittenAsTheUtf8OfItsValue) {
  for (int v = 0; v < 256; ++v) {
    SCOPED_TRACE(v);
    // Built byte by byte: g++ 12 warns of a false overlap in assigning a braced list here.
    std::string expected;
    if (v >= 0x80) expected.push_back(v < 0xC0 ? '\xC2' : '\xC3');
    expected.push_back(static_cast<char>(v < 0xC0 ? v : v - 0x40));
    std::string converted;
    orv::appendUtf8(converted, static_cast<unsigned char>(v));
    EXPECT_EQ(converted, expected);
  }
}

TEST(LexicalRules, KeywordsAreComparedWithOnlyAToZFolded) {
  for (std::string_view keyword : orv::keywords) {
    std::string capitals(keyword);
    for (char& c : capitals) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_TRUE(orv::isKeyword(keyword)) << keyword;
    EXPECT_TRUE(orv::isKeyword(capitals)) << capitals;
  }
  struct Case {
    std::string text;
    bool keyword;
  };
  const Case cases[] = {
      {"vAr", true},     {"DeFaUlT", true}, {"", false},        {"va", false},   {"vars", false},
      {"else", false},   {"v@r", false},    {"v[r", false},     {"`ar", false},  {"{f", false},
      {"v\xC1r", false}, {"var\0"s, false}, {"returns", false}, {"sqf ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orv::isKeyword(c.text), c.keyword) << testing::PrintToString(c.text);
  }
}

// Each character's role, one letter each: B an unescaped backslash, Q an unescaped quote, S
// anything else inside a string literal, O anything else outside.
TEST(LexicalRules, ABackslashProtectsTheNextCharacterFromQuotingAndProtecting) {
  struct Case {
    std::string text;
    std::string roles;
  };
  const Case cases[] = {
      {"a;b", "OOO"},
      {"\"a;b\"c", "QSSSQO"},
      {"a\\\"b", "OBOO"},          // an escaped quote opens no string
      {"\\\\\"x\"", "BOQSQ"},      // an escaped backslash escapes nothing
      {"\"a\\\"b\"c", "QSBSSQO"},  // nor does an escaped quote close one
      {"\"\\\\\"x", "QBSQO"},
      {"\"\n\"\n", "QSQO"},
      {"\\", "B"},
      {"\\\n\\;", "BOBO"},  // an escaped line feed or delimiter is still one
  };
  for (const Case& c : cases) {
    orv::QuoteRule quotes;
    std::string roles;
    for (char ch : c.text) roles.push_back("BQSO"[static_cast<int>(quotes.take(ch))]);
    EXPECT_EQ(roles, c.roles) << testing::PrintToString(c.text);
  }
}

// SQF's own rule, by which the indenter reads engine SQF: a backslash is an ordinary character.
TEST(LexicalRules, WithoutEscapesABackslashIsAnOrdinaryCharacter) {
  struct Case {
    std::string text;
    std::string roles;
  };
  const Case cases[] = {
      {"\"a\\\"x", "QSSQO"},                   // the string ends at the quote after the backslash
      {"\"say \"\"hi\"\"\"", "QSSSSQQSSQQQ"},  // a doubled quote closes and reopens it
      {"a\\\"b\"", "OOQSQ"},
  };
  for (const Case& c : cases) {
    orv::QuoteRule quotes = orv::QuoteRule::withoutEscapes();
    std::string roles;
    for (char ch : c.text) roles.push_back("BQSO"[static_cast<int>(quotes.take(ch))]);
    EXPECT_EQ(roles, c.roles) << testing::PrintToString(c.text);
  }
}

// Engine mode reads a source as UTF-8 only if every byte of it belongs to a well-formed sequence.
TEST(LexicalRules, TheFirstByteThatIsNotUtf8) {
  constexpr size_t kNone = std::string_view::npos;
  const std::string ascii(100, 'a');
  struct Case {
    std::string text;
    size_t first;
  };
  const Case cases[] = {
      {"", kNone},
      {ascii, kNone},
      {"Gr\xC3\xB6\xC3\x9F"
       "e caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       kNone},
      {"\xEF\xBB\xBF"
       "x",
       kNone},                                  // a byte order mark is UTF-8
      {"\xED\x9F\xBF\xF4\x8F\xBF\xBF", kNone},  // U+D7FF and U+10FFFF, the edges
      {"caf\xE9", 3},                           // Latin-1
      {"a\x80", 1},                             // a continuation byte alone
      {"\xC3(", 0},                             // a sequence cut short
      {"\xE2\x82", 0},                          // ... by the end of the text
      {"\xC0\x80", 0},                          // an overlong form
      {"\xE0\x9F\xBF", 0},
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\xFF", 0},
      // Past the 32-byte steps over ASCII, and after a valid sequence inside one.
      {ascii + "\xE9", 100},
      {ascii.substr(0, 40) + "\xC3\xA9" + ascii.substr(0, 40) + "\xA9", 82},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orv::firstByteNotUtf8(c.text), c.first) << testing::PrintToString(c.text);
  }
}

// ---- Comment removal helpers -------------------------------------------------------------------

struct PositionCase {
  std::string code;
  size_t i;
  size_t expected;
};

TEST(NextChar, ReturnsTheFollowingCharacterOrZeroDigitAtTheEnd) {
  struct Case {
    std::string code;
    size_t i;
    char expected;
  };
  const Case cases[] = {
      {"/*", 0, '*'}, {"a/", 0, '/'}, {"ab", 1, '0'}, {"ab", 7, '0'}, {"", 0, '0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + " at " + std::to_string(c.i));
    EXPECT_EQ(orv::nextChar(c.code, c.i), c.expected);
  }
}

TEST(SkipSingleLineComment, StopsAtTheFirstLineFeedAtOrAfterThePosition) {
  const PositionCase cases[] = {
      {"ab\ncd\n", 0, 2},                    // the line feed itself, not past it
      {"ab\ncd\n", 2, 2},                    // already on a line feed
      {"ab\ncd\n", 3, 5}, {"a\r\nb", 0, 2},  // a carriage return is not a line end
      {"abc", 0, 3},                         // no line feed: the length
      {"", 0, 0},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.code + " from " + std::to_string(c.i));
    EXPECT_EQ(orv::skipSingleLineComment(c.code, c.i), c.expected);
  }
}

TEST(SkipMultiLineComment, ReturnsThePositionOfTheClosingSlash) {
  const PositionCase cases[] = {
      {"/*/", 1, 2},    // the opening star also closes
      {"/**/", 1, 3},   //
      {"a*/", 0, 2},    //
      {"***/", 0, 3},   // stars before the closing one
      {"*/ */", 2, 4},  // only positions from i on count
      {"* /", 0, 4},    // star and slash apart: unterminated, length plus one
      {"abc", 0, 4},    //
      {"*", 0, 2},      //
      {"", 0, 1},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.code + " from " + std::to_string(c.i));
    EXPECT_EQ(orv::skipMultiLineComment(c.code, c.i), c.expected);
  }
}

// ---- Comment removal ---------------------------------------------------------------------------

TEST(RemoveComments, CutsLineAndBlockCommentsAndNothingElse) {
  struct Case {
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"var x = 1;\nif a/b {}\n", "var x = 1;\nif a/b {}\n"},
      // Line comments: at the start, in the middle, at the very end, alone.
      {"// first\nvar x;", "var x;"},
      {"a = 1; // note\nb = 2;", "a = 1; b = 2;"},
      {"a = 1; // to the end", "a = 1; "},
      {"//", ""},
      {"//\n", ""},
      {"a///b\nc", "ac"},
      {"a // c\r\nb", "a b"},  // the carriage return goes with the comment
      // Block comments.
      {"x/**/y", "xy"},
      {"/* a\n b */\nvar x;", "\nvar x;"},
      {"/*/var x = 1;", "var x = 1;"},
      {"/*/", ""},
      {"/**/", ""},
      {"/***/x", "x"},
      {"a /* b */", "a "},
      {"x;/* never closed", "x;"},
      {"x;/*", "x;"},
      {"x;/**", "x;"},
      {"/* a /* b */ c */ d", " c */ d"},  // no nesting: the first */ ends it
      {"x/*a*//y", "x/y"},                 // a slash after a comment starts no new one
      {"/* // */x", "x"},
      {"// /* \nx */", "x */"},
      // What is not a comment.
      {"a / b */ c /", "a / b */ c /"},
      {"/", "/"},
      {"*/", "*/"},
      {"/ /", "/ /"},
      // Strings give no protection.
      {"s = \"//x\";\nt;", "s = \"t;"},
      {"s = \"/*\"; t; */u", "s = \"u"},
      // Bytes are bytes: nothing is decoded or converted here.
      {"\xE9//\xFF\n\x80/\xC3/*\xA9*/\x00"s, "\xE9\x80/\xC3\x00"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(orv::removeComments(c.source), c.expected);
  }
}

// Engine mode's comment removal finds strings 64 bytes at a time by bitmasks; it must cut exactly
// what the rule taken a character at a time cuts, whole and in windows of any size, however the
// quotes, backslashes, slashes and stars fall around the blocks' edges.
TEST(RemoveComments, EngineModeCutsWhatTheRuleCharacterByCharacterCuts) {
  const std::vector<std::string> pieces = {"\"",  "\\",   "/",    "*",        "//",
                                           "/*",  "*/",   "\n",   " ",        "a",
                                           "xyz", "\\\"", "\"\"", "\xC3\xA9", ";"};
  std::vector<std::string> sources = {orvbench::generateProgram(20'000, 3),
                                      std::string(200, '\\') + "\"//\"" + std::string(70, 'a'),
                                      std::string(63, 'a') + "\\\"//\" x /* y */ //"};
  std::mt19937 random(20270102);  // fixed seed: the same sources on every run
  for (int round = 0; round < 2000; ++round) {
    std::string source;
    for (size_t k = 0, length = random() % 200; k < length; ++k) {
      source.append(pieces[random() % pieces.size()]);
    }
    sources.push_back(source);
  }
  for (const std::string& source : sources) {
    std::string expected;
    orv::forEachCommentFreeCharacter(source, orv::SqfMode::Engine,
                                     orv::textStart(source, orv::SqfMode::Engine),
                                     [&](char c, size_t) {
                                       expected.push_back(c);
                                       return true;
                                     });
    ASSERT_EQ(orv::removeComments(source, orv::SqfMode::Engine), expected)
        << testing::PrintToString(source);
    for (size_t window : {1, 63, 64, 65, 130}) {
      orv::StringOutput pieced;
      orv::Tokenize(source, pieced, window, {orv::SqfMode::Engine});
      ASSERT_EQ(pieced.text.substr(0, 6 + expected.size() + 1), "CODE:\n" + expected + "\n")
          << window << " " << testing::PrintToString(source);
    }
  }
}

// ---- Tokenizer ---------------------------------------------------------------------------------

struct TokenCase {
  std::string source;
  Texts tokens;
  std::optional<std::string> code = std::nullopt;  // the comment-free text, when not the source
};

// Tokenizes `source` into a StringOutput and checks the token texts, the token list's listing and
// the exact bytes written: the CODE listing and then the TOKENS listing.
void expectTokens(const TokenCase& c) {
  SCOPED_TRACE(c.source);
  orv::StringOutput output;
  orv::TokenList list = orv::Tokenize(c.source, output);
  EXPECT_EQ(textsOf(list), c.tokens);
  EXPECT_EQ(list.empty(), c.tokens.empty());
  std::string body = tokensListing(c.tokens);
  EXPECT_EQ(list.listing(), body);
  EXPECT_EQ(output.text, "CODE:\n" + c.code.value_or(c.source) + "\nTOKENS:\n" + body);
  // The comment-free text is built and scanned in chunks: a chunk may end anywhere, even inside a
  // comment, a string, a keyword or after a backslash, without changing a byte.
  for (size_t window : {1, 2, 3, 5, 8}) {
    SCOPED_TRACE(window);
    orv::StringOutput pieces;
    orv::TokenList inPieces = orv::Tokenize(c.source, pieces, window);
    EXPECT_EQ(textsOf(inPieces), c.tokens);
    EXPECT_EQ(pieces.text, output.text);
  }
}

TEST(Tokenize, DelimitersWhitespaceAndPendingText) {
  const TokenCase cases[] = {
      {"", {}},
      {"var x = 1;", {"var", "x", "=", "1", ";"}},
      {"x=1;", {"x", "=", "1", ";"}},
      {"ab cd;", {"abcd", ";"}},  // whitespace joins, it does not separate
      {"ab\tc\nd ;", {"abcd", ";"}},
      {"ab cd", {}},  // no delimiter: the pending text is dropped
      {"var x = 1; tail", {"var", "x", "=", "1", ";"}},
      {"x = 1", {"x", "="}},
      {"a<=b;", {"a", "<", "=", "b", ";"}},  // no two-character operators
      {"x=a+b*c-d/e[0].f;", {"x", "=", "a+b*c-d/e[0].f", ";"}},
      {"=;{}()<>!,:&|$", {"=", ";", "{", "}", "(", ")", "<", ">", "!", ",", ":", "&", "|", "$"}},
      {"a=b;c{d}e(f)g<h>i!j,k:l&m|n$",
       {"a", "=", "b", ";", "c", "{", "d", "}", "e", "(", "f", ")", "g", "<",
        "h", ">", "i", "!", "j", ",", "k", ":", "l", "&", "m", "|", "n", "$"}},
      {"} else {", {"}", "else", "{"}},
      {"} else if c {", {"}", "elseifc", "{"}},
      // Carriage return, form feed, vertical tab and NUL are ordinary characters.
      {"a\rb\fc\vd\x00"
       "e;"s,
       {"a\rb\fc\vd\x00"
        "e"s,
        ";"}},
      {"var x = 1;\r\nvar y = 2;\r\n", {"var", "x", "=", "1", ";", "\rvary", "=", "2", ";"}},
      // The listings show the comment-free text, and the tokens come from it.
      {"var/*c*/x = 1; // done", {"var", "x", "=", "1", ";"}, "varx = 1; "},
      {"v/**/ar x=1;", {"var", "x", "=", "1", ";"}, "var x=1;"},
      {"// only a comment", {}, ""},
      {"s = \"a//b\";\nt = 1;", {"s", "="}, "s = \"at = 1;"},  // the comment ate the quote
  };
  for (const TokenCase& c : cases) expectTokens(c);
}

TEST(Tokenize, KeywordsEndTheTokenInAnyCase) {
  const TokenCase cases[] = {
      {"VAR x = 1;", {"VAR", "x", "=", "1", ";"}},
      {"vAr x = 1;", {"vAr", "x", "=", "1", ";"}},
      {"va r x=1;", {"var", "x", "=", "1", ";"}},  // the blank inside is dropped first
      {"i f x;", {"if", "x", ";"}},
      {"x = true ;", {"x", "=", "true", ";"}},
      {"x = true;", {"x", "=", "true", ";"}},
      {"var\tx\n=1;", {"var", "x", "=", "1", ";"}},
      {"x=var;", {"x", "=", "var", ";"}},
      {"var", {}},  // pending at the end: dropped even though it is a keyword
      // Every keyword, in small letters and capitals, ends at the blank after it.
      {"var x;", {"var", "x", ";"}},
      {"IF x;", {"IF", "x", ";"}},
      {"while x;", {"while", "x", ";"}},
      {"SWITCH x;", {"SWITCH", "x", ";"}},
      {"for x;", {"for", "x", ";"}},
      {"EACH x;", {"EACH", "x", ";"}},
      {"func x;", {"func", "x", ";"}},
      {"TRUE x;", {"TRUE", "x", ";"}},
      {"false x;", {"false", "x", ";"}},
      {"CASE x;", {"CASE", "x", ";"}},
      {"default x;", {"default", "x", ";"}},
      {"ReTuRn x;", {"ReTuRn", "x", ";"}},
      {"sqf x;", {"sqf", "x", ";"}},
      // Words that only look like keywords.
      {"else x;", {"elsex", ";"}},
      {"myvar x;", {"myvarx", ";"}},  // a keyword at the end of a name is not found
      {"a var;", {"avar", ";"}},
      {"defaul t;", {"default", ";"}},
      {"\"var\" x;", {"\"var\"x", ";"}},
      {"v\xC1r x;", {"v\xC3\x81rx", ";"}},  // only A to Z fold
      {"v@r x;", {"v@rx", ";"}},
  };
  for (const TokenCase& c : cases) expectTokens(c);
}

TEST(Tokenize, CharacterAfterAKeywordStartsTheNextToken) {
  const TokenCase cases[] = {
      {"varx=1;", {"var", "x", "=", "1", ";"}},
      {"format(a);", {"for", "mat", "(", "a", ")", ";"}},
      {"iftrue;", {"if", "true", ";"}},
      {"varvarx;", {"var", "var", "x", ";"}},
      {"defaultx;", {"default", "x", ";"}},
      {"var\xE9=1;", {"var", "\xC3\xA9", "=", "1", ";"}},
      // A backslash or a double quote is handled by its own rule before the keyword test.
      {"var\\x;", {"var\\x", ";"}},
      {"var\"a\";", {"var\"a\"", ";"}},
  };
  for (const TokenCase& c : cases) expectTokens(c);
}

TEST(Tokenize, StringLiterals) {
  const TokenCase cases[] = {
      {"x = \"a b;c\";", {"x", "=", "\"a b;c\"", ";"}},
      {"x = \"{ } ( ) = $\";", {"x", "=", "\"{ } ( ) = $\"", ";"}},
      {"x = \"\";", {"x", "=", "\"\"", ";"}},
      {"a\"b c\"d;", {"a\"b c\"d", ";"}},  // a string joins the text around it
      {"x = \"var \";", {"x", "=", "\"var \"", ";"}},
      {"s=\"a\nb\";", {"s", "=", "\"a\nb\"", ";"}},  // spans two lines of the listing
      {"x = \"abc;", {"x", "="}},                    // never closed: dropped
      {"x = \"a\" \"b\";", {"x", "=", "\"a\"\"b\"", ";"}},
  };
  for (const TokenCase& c : cases) expectTokens(c);
}

TEST(Tokenize, BackslashProtectsExactlyTheNextCharacter) {
  const TokenCase cases[] = {
      // Inside strings.
      {"s = \"a\\\"b\";", {"s", "=", "\"a\\\"b\"", ";"}},
      {"s=\"a\\\\\";", {"s", "=", "\"a\\\\\"", ";"}},  // an escaped backslash escapes nothing
      {"s=\"a\\;\";", {"s", "=", "\"a\\;\"", ";"}},
      {"s=\"\\a\"b;", {"s", "=", "\"\\a\"b", ";"}},
      // Outside strings.
      {"x = a\\b;", {"x", "=", "a\\b", ";"}},
      {"\\\"a;", {"\\\"a", ";"}},            // an escaped quote opens no string
      {"\\\\\"a;", {}},                      // the quote after two backslashes does
      {"x = a\\;", {"x", "=", "a\\", ";"}},  // an escaped delimiter still delimits
      {"a\\ b;", {"a\\b", ";"}},             // escaped whitespace is still dropped
      {"a\\\\b;", {"a\\\\b", ";"}},
      {"a\\\xE9;", {"a\\\xC3\xA9", ";"}},
      // The escape covers one character, whichever rule handles it.
      {"a\\;\"b\";", {"a\\", ";", "\"b\"", ";"}},
      {"a\\ \"b;\";", {"a\\\"b;\"", ";"}},
      {"x=1;\\", {"x", "=", "1", ";"}},  // a backslash at the end leaves no trace
  };
  for (const TokenCase& c : cases) expectTokens(c);
}

TEST(Tokenize, BytesFrom0x80AreWrittenAsTheirCodePointInUtf8) {
  const TokenCase cases[] = {
      {"s=\"\x7F\";", {"s", "=", "\"\x7F\"", ";"}},
      {"s=\"\x80\";", {"s", "=", "\"\xC2\x80\"", ";"}},
      {"s=\"\xBF\";", {"s", "=", "\"\xC2\xBF\"", ";"}},
      {"s=\"\xC0\";", {"s", "=", "\"\xC3\x80\"", ";"}},
      {"s=\"\xE9\";", {"s", "=", "\"\xC3\xA9\"", ";"}},
      {"s=\"\xFF\";", {"s", "=", "\"\xC3\xBF\"", ";"}},
      {"s=\"\xC3\xA9\";", {"s", "=", "\"\xC3\x83\xC2\xA9\"", ";"}},
      // Outside strings the same; none of these bytes is a delimiter or whitespace.
      {"\x80\xBF \xC0\xFF;", {"\xC2\x80\xC2\xBF\xC3\x80\xC3\xBF", ";"}},
      {"a\xA0"
       "b\xBB;",
       {"a\xC2\xA0"
        "b\xC2\xBB",
        ";"}},
  };
  for (const TokenCase& c : cases) expectTokens(c);
}

TEST(Tokenize, PiecesOfAnySizeGiveTheSameResultOnLargeSources) {
  const std::string sources[] = {
      orvbench::generateProgram(300'000, 7),
      // No delimiter for a long way: the scan cannot stop, and what it carries over keeps growing.
      "x = \"" + std::string(200'000, 'a') + "\"; y = 1;",
      "x = \"" + std::string(100'000, ';') + "\"; y = 1;",
      std::string(100'000, 'v') + ";",
      "a = 1; /*" + std::string(100'000, '*') + "*/ b = 2; //" + std::string(50'000, 'c'),
      // In engine mode a long sqf block, and the same text where it is a case label's.
      "x = 1;\r\nsqf:" + orvtest::repeat(" a;\r\n\t", 50'000) + "sqf y = 2;",
      "case sqf:" + orvtest::repeat(" a;\r\n\t", 50'000) + "sqf y = 2;",
  };
  for (const std::string& source : sources) {
    for (orv::SqfMode mode : {orv::SqfMode::Literal, orv::SqfMode::Engine}) {
      SCOPED_TRACE(source.substr(0, 20));
      SCOPED_TRACE(mode == orv::SqfMode::Engine ? "engine" : "literal");
      orv::StringOutput whole;
      orv::TokenList expected = orv::Tokenize(source, whole, source.size(), {mode});
      for (size_t window : {1, 7, 4096, 65536}) {
        SCOPED_TRACE(window);
        orv::StringOutput pieces;
        orv::TokenList list = orv::Tokenize(source, pieces, window, {mode});
        EXPECT_TRUE(pieces.text == whole.text);
        EXPECT_EQ(list.size(), expected.size());
      }
    }
  }
}

// The scan reports its tokens in batches, for a reader on another thread, and the end before it
// writes the TOKENS listing, so the reader need not wait for that write.
TEST(Tokenize, TellsOfEveryBatchOfTokensAndThenOfTheEnd) {
  struct Told {
    size_t count;
    bool complete;
    bool listingWritten;
  };
  struct Recorder final : orv::TokenBatches {
    const orv::StringOutput* output = nullptr;
    std::vector<Told> told;
    void tokensReady(size_t count, bool complete) override {
      told.push_back({count, complete, output->text.find("TOKENS:") != std::string::npos});
    }
  };
  std::string source = orvbench::generateProgram(300'000, 3);
  orv::StringOutput output;
  orv::TokenList list;
  Recorder batches;
  batches.output = &output;
  orv::tokenizeInto(source, output, list, &batches);

  orv::StringOutput alone;
  EXPECT_EQ(textsOf(list), textsOf(orv::Tokenize(source, alone)));
  EXPECT_TRUE(output.text == alone.text);
  ASSERT_GT(batches.told.size(), 3u);
  // A batch is reported after the delimiter that completes it, which may come with the text
  // before it; none is skipped.
  size_t previous = 0;
  for (size_t k = 0; k + 1 < batches.told.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_GE(batches.told[k].count, previous + orv::kTokenBatch);
    EXPECT_LE(batches.told[k].count, previous + orv::kTokenBatch + 1);
    EXPECT_FALSE(batches.told[k].complete);
    previous = batches.told[k].count;
  }
  EXPECT_LT(list.size() - previous, orv::kTokenBatch);
  EXPECT_EQ(batches.told.back().count, list.size());
  EXPECT_TRUE(batches.told.back().complete);
  EXPECT_FALSE(batches.told.back().listingWritten);
}

// ---- Engine mode's rules -----------------------------------------------------------------------

// The fast scanner, whole and in chunks, and the position scan, which applies the rules a
// character at a time, give `tokens` for `source` in engine mode; the CODE listing shows `code`
// when given.
void expectEngineTokens(const TokenCase& c) {
  SCOPED_TRACE(testing::PrintToString(c.source));
  const orv::TranslateOptions engine{orv::SqfMode::Engine};
  orv::StringOutput output;
  EXPECT_EQ(textsOf(orv::Tokenize(c.source, output, engine)), c.tokens);
  if (c.code) {
    EXPECT_EQ(output.text.substr(0, output.text.find("\nTOKENS:\n")), "CODE:\n" + *c.code);
    EXPECT_EQ(orv::removeComments(c.source, orv::SqfMode::Engine), *c.code);
  }
  for (size_t window : {1, 2, 3, 5, 8}) {
    SCOPED_TRACE(window);
    orv::StringOutput pieces;
    EXPECT_EQ(textsOf(orv::Tokenize(c.source, pieces, window, engine)), c.tokens);
    EXPECT_EQ(pieces.text, output.text);
  }
  for (bool withTexts : {true, false}) {
    Texts plain;
    orv::scanTokenPositions(
        c.source, withTexts,
        [&](const orv::PositionedToken& token) {
          plain.emplace_back(token.text);
          return true;
        },
        orv::SqfMode::Engine);
    Texts expected = c.tokens;
    if (!withTexts) {
      for (std::string& text : expected) text = text.substr(0, 8);
    }
    EXPECT_EQ(plain, expected) << (withTexts ? "position scan" : "position scan without texts");
  }
}

TEST(TokenizeEngine, AKeywordEndsOnlyWhereAWordEnds) {
  const TokenCase cases[] = {
      {"x = format(a);", {"x", "=", "format", "(", "a", ")", ";"}},
      {"forEach(x);", {"forEach", "(", "x", ")", ";"}},
      {"variable=1;returnValue=2;", {"variable", "=", "1", ";", "returnValue", "=", "2", ";"}},
      {"function(a);", {"function", "(", "a", ")", ";"}},
      {"var2=if_x;", {"var2", "=", "if_x", ";"}},
      {"var\xE9=1;", {"var\xC3\xA9", "=", "1", ";"}},  // a byte from 0x80 continues a name
      {"IFx;", {"IFx", ";"}},
      // Whatever else follows ends the keyword: a blank, a line end, a delimiter, a quote, a
      // backslash, an operator, the end of the text.
      {"var x = 1;", {"var", "x", "=", "1", ";"}},
      {"if(a)", {"if", "(", "a", ")"}},
      {"return-1;", {"return", "-1", ";"}},
      {"case\"a\":", {"case", "\"a\"", ":"}},
      {"var\\x;", {"var", "\\x", ";"}},
      {"return[1];", {"return", "[1]", ";"}},
      {"x=1;return", {"x", "=", "1", ";", "return"}},
      {"VAR\nx;", {"VAR", "x", ";"}},
      // Whitespace ends a word, but still separates nothing else.
      {"va r x=1;", {"var", "x", "=", "1", ";"}},
      {"fo r mat(a);", {"for", "mat", "(", "a", ")", ";"}},
      {"fo rmat(a);", {"format", "(", "a", ")", ";"}},
      {"my var x;", {"myvarx", ";"}},
      {"format", {}},  // no keyword, no delimiter: dropped at the end
  };
  for (const TokenCase& c : cases) expectEngineTokens(c);
}

TEST(TokenizeEngine, ACarriageReturnIsWhitespaceOutsideStrings) {
  const TokenCase cases[] = {
      {"var x = 1;\r\nvar y = 2;\r\n", {"var", "x", "=", "1", ";", "var", "y", "=", "2", ";"}},
      {"x = 1;\rvar y = 2;\r", {"x", "=", "1", ";", "var", "y", "=", "2", ";"}},
      {"if\r\na {\r\n}\r\n", {"if", "a", "{", "}"}},
      {"s = \"a\r\nb\";", {"s", "=", "\"a\r\nb\"", ";"}},  // kept inside a string
      {"a\\\rb;", {"a\\b", ";"}},                          // escaped, still whitespace
      {"x = 1; // note\r\ny = 2;", {"x", "=", "1", ";", "y", "=", "2", ";"}},
  };
  for (const TokenCase& c : cases) expectEngineTokens(c);
}

TEST(TokenizeEngine, AnSqfBlockKeepsItsWhitespace) {
  const TokenCase cases[] = {
      {"sqf: hint str _pos; sqf",
       {"sqf", ":", " ", "hint", " ", "str", " ", "_pos", ";", " ", "sqf"}},
      {"sqf:\r\n\thint \"a  b\";\r\n\r  x\rsqf\r\ny = 1;",
       {"sqf", ":", "\n\t", "hint", " ", "\"a  b\"", ";", "\n\n  ", "x", "\n", "sqf", "y", "=", "1",
        ";"}},
      // Comments go first (a line comment with its line feed); a keyword in the block is a token
      // of its own, and only "sqf" ends the block.
      {"sqf: a /* c */ b // d\n for SQF c sqf;",
       {"sqf", ":", " ", "a", "  ", "b", "  ", "for", " ", "SQF", " ", "c", " ", "sqf", ";"}},
      {"sqf:sqf x;", {"sqf", ":", "sqf", "x", ";"}},
      {"sqf:sqfx sqf", {"sqf", ":", "sqfx", " ", "sqf"}},
      {"sqf:a\\ b\\;sqf", {"sqf", ":", "a\\", " ", "b\\", ";", "sqf"}},
      {"sqf: \"sqf x\" sqf", {"sqf", ":", " ", "\"sqf x\"", " ", "sqf"}},
      // Not a block: "sqf" is a case label's value, or a name, or the block's own end.
      {"case sqf: a b;", {"case", "sqf", ":", "ab", ";"}},
      {"case (x) sqf: a b;", {"case", "(", "x", ")", "sqf", ":", "ab", ";"}},
      {"case f(x)) sqf: a b sqf",
       {"case", "f", "(", "x", ")", ")", "sqf", ":", " ", "a", " ", "b", " ", "sqf"}},
      {"case 1: sqf: a b sqf", {"case", "1", ":", "sqf", ":", " ", "a", " ", "b", " ", "sqf"}},
      {"func sqf(a b) { }", {"func", "sqf", "(", "ab", ")", "{", "}"}},
      {"sqf: a sqf: b c;", {"sqf", ":", " ", "a", " ", "sqf", ":", "bc", ";"}},
      {"SQF: a b;", {"SQF", ":", "ab", ";"}},
      // Whitespace left at the end of the text is dropped as pending text is.
      {"sqf: a ", {"sqf", ":", " ", "a"}},
  };
  for (const TokenCase& c : cases) expectEngineTokens(c);
}

// Text is UTF-8: a source that is UTF-8 keeps its bytes from 0x80 as they are, in names, strings
// and sqf blocks; any other source is read byte by byte as in literal mode, whichever byte, comment
// or not, makes it so. A byte order mark at the start is skipped.
TEST(TokenizeEngine, TextIsUtf8AndAByteOrderMarkIsSkipped) {
  const TokenCase cases[] = {
      {"s = \"Gr\xC3\xB6\xC3\x9F"
       "e caf\xC3\xA9\";",
       {"s", "=",
        "\"Gr\xC3\xB6\xC3\x9F"
        "e caf\xC3\xA9\"",
        ";"}},
      {"gr\xC3\xB6\xC3\x9F"
       "e = 1;",
       {"gr\xC3\xB6\xC3\x9F"
        "e",
        "=", "1", ";"}},
      {"var\xE2\x82\xAC=1;", {"var\xE2\x82\xAC", "=", "1", ";"}},  // continues a name
      {"sqf: hint \"\xC3\xA9\"; sqf",
       {"sqf", ":", " ", "hint", " ", "\"\xC3\xA9\"", ";", " ", "sqf"}},
      {"s = \"caf\xE9\";", {"s", "=", "\"caf\xC3\xA9\"", ";"}},
      {"s = \"\xC3\xA9\"; // \xFF", {"s", "=", "\"\xC3\x83\xC2\xA9\"", ";"}, "s = \"\xC3\xA9\"; "},
      {"s = \"\xC0\x80\xED\xA0\x80\";",
       {"s", "=", "\"\xC3\x80\xC2\x80\xC3\xAD\xC2\xA0\xC2\x80\"", ";"}},
      // The mark, and then the first word: no text is joined to it.
      {"\xEF\xBB\xBFvar x = 1;", {"var", "x", "=", "1", ";"}, "var x = 1;"},
      {"\xEF\xBB\xBF", {}, ""},
      {"\xEF\xBB\xBF/* c */x;", {"x", ";"}, "x;"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx;", {"\xEF\xBB\xBFx", ";"}, "\xEF\xBB\xBFx;"},  // a second is text
      {"x = \"\xEF\xBB\xBF\";", {"x", "=", "\"\xEF\xBB\xBF\"", ";"}},
      {"\xEF\xBB\xBF\xFFx;",
       {"\xC3\xBFx", ";"},
       "\xFFx;"},  // skipped in a source that is not UTF-8 too
  };
  for (const TokenCase& c : cases) expectEngineTokens(c);
}

// Comments end at strings: inside a string literal "//" and "/*" are text. A string ends at its
// closing quote, which an escaped quote is not.
TEST(TokenizeEngine, CommentMarkersInsideAStringAreText) {
  const TokenCase cases[] = {
      {"u = \"https://example.org/x\"; // c\ny = 2;",
       {"u", "=", "\"https://example.org/x\"", ";", "y", "=", "2", ";"},
       "u = \"https://example.org/x\"; y = 2;"},
      {"g = \"grid 045/*approx*/ 112\";", {"g", "=", "\"grid 045/*approx*/ 112\"", ";"}},
      {"s = \"/*\"; t; */u;", {"s", "=", "\"/*\"", ";", "t", ";", "*/u", ";"}},
      {"s = \"a\\\"//b\"; t;", {"s", "=", "\"a\"\"//b\"", ";", "t", ";"}},
      {"s = \"a\\\\\"; //b\"\nt;", {"s", "=", "\"a\\\"", ";", "t", ";"}, "s = \"a\\\\\"; t;"},
      // Outside strings the markers open comments as before, after a backslash too.
      {"x = a\\\"b; // \"c\ny;", {"x", "=", "a\\\"b", ";", "y", ";"}, "x = a\\\"b; y;"},
      {"x = 1; /* \" */ y = \"/\";", {"x", "=", "1", ";", "y", "=", "\"/\"", ";"}},
      // The backslash escapes the quote after the comment, so the second quote opens a string.
      {"x = a\\//c\n\"b\";", {"x", "="}, "x = a\\\"b\";"},
      // In an sqf block as well.
      {"sqf: a = \"//\"; sqf", {"sqf", ":", " ", "a", " ", "=", " ", "\"//\"", ";", " ", "sqf"}},
  };
  for (const TokenCase& c : cases) expectEngineTokens(c);
}

// In a string outside sqf blocks an escaped quote is written doubled and an escaped backslash
// alone, as SQF writes them; any other backslash stays. Outside strings and inside sqf blocks,
// whose text is SQF already, backslashes stay as written.
TEST(TokenizeEngine, AStringsEscapesAreWrittenInSqfsForm) {
  const TokenCase cases[] = {
      {"s = \"say \\\"hi\\\"\";", {"s", "=", "\"say \"\"hi\"\"\"", ";"}},
      {"s = \"C:\\\\dir\\\\\";", {"s", "=", "\"C:\\dir\\\"", ";"}},
      {"s = \"a\\nb\\\\n\\\\\\\"\";", {"s", "=", "\"a\\nb\\n\\\"\"\"", ";"}},
      {"s = \"\\\xC3\xA9\";", {"s", "=", "\"\\\xC3\xA9\"", ";"}},
      {"case \"\\\"\": x = 1;", {"case", "\"\"\"\"", ":", "x", "=", "1", ";"}},
      {"x = a\\\\b\\\"c;", {"x", "=", "a\\\\b\\\"c", ";"}},
      {"sqf: hint \"a\\\"b\\\\\"; sqf",
       {"sqf", ":", " ", "hint", " ", "\"a\\\"b\\\\\"", ";", " ", "sqf"}},
      {"s = \"a\\", {"s", "="}},  // unclosed: dropped
  };
  for (const TokenCase& c : cases) expectEngineTokens(c);
}

// Literal mode is orv's: none of the rules above.
TEST(TokenizeEngine, LiteralModeKeepsItsOwnRules) {
  const TokenCase cases[] = {
      {"x = format(a);", {"x", "=", "for", "mat", "(", "a", ")", ";"}},
      {"case\"a\":", {"case\"a\"", ":"}},
      {"x=1;return", {"x", "=", "1", ";"}},
      {"sqf: hint str x; sqf\n", {"sqf", ":", "hintstrx", ";", "sqf"}},
      {"\xEF\xBB\xBFx = \"\xC3\xA9\";",
       {"\xC3\xAF\xC2\xBB\xC2\xBFx", "=", "\"\xC3\x83\xC2\xA9\"", ";"}},
      {"s = \"say \\\"hi\\\"\";", {"s", "=", "\"say \\\"hi\\\"\"", ";"}},
      {"u = \"a//b\";\nt;", {"u", "="}, "u = \"at;"},
  };
  for (const TokenCase& c : cases) {
    orv::NullOutput discard;
    EXPECT_EQ(textsOf(orv::Tokenize(c.source, discard, orv::TranslateOptions{})), c.tokens);
    expectTokens(c);
  }
}

TEST(TokenList, ListingIsEveryTextFollowedByALineFeed) {
  orv::TokenList built{"var", "x", "\"a\nb\"", ""};
  EXPECT_EQ(textsOf(built), (Texts{"var", "x", "\"a\nb\"", ""}));
  EXPECT_EQ(built.listing(), "var\nx\n\"a\nb\"\n\n");
  built.append(";");
  EXPECT_EQ(built[4].token, ";");
  EXPECT_EQ(built.listing(), "var\nx\n\"a\nb\"\n\n;\n");

  orv::TokenList none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.listing(), "");

  // A token list that has moved still reads its own texts.
  orv::NullOutput discard;
  orv::TokenList moved = orv::Tokenize("if a { b = 1; }", discard);
  orv::TokenList target = std::move(moved);
  EXPECT_EQ(textsOf(target), (Texts{"if", "a", "{", "b", "=", "1", ";", "}"}));
}

}  // namespace
