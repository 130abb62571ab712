// The position scan against the tokenizer: the same token texts for every source, and the right
// source offsets for each token and for what was dropped at the end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "orv/positionScan.h"
#include "orv/sourceEncoding.h"
#include "orv/tokenizer.h"

namespace {

using orv::kNoOffset;

// One scan, gathered for comparison. The three lists run in parallel: entry i of each belongs to
// token i. Strings are stored, not views, so nothing here depends on the buffer that a token's
// text came from.
struct Scanned {
  std::vector<std::string> texts;
  std::vector<std::string> slices;   // the source from each token's first to its last character
  std::vector<std::string> pointed;  // the same from where a report points at it
  orv::ScanEnd end;
};

// Scans the whole source with the texts switched on. The visitor returns true each time, so the
// scan runs to the end of the source before it hands back its ScanEnd.
Scanned scan(std::string_view source, orv::SqfMode mode = orv::SqfMode::Literal) {
  Scanned result;
  result.end = orv::scanTokenPositions(
      source, true,
      [&](const orv::PositionedToken& token) {
        // Checked before the text is added, when the number of stored texts equals the index that
        // is due: 0 for the first token, then up by one without gaps.
        EXPECT_EQ(token.index, result.texts.size());
        result.texts.emplace_back(token.text);
        // Both first and last are offsets of characters that belong to the token, so the length is
        // last - first + 1, and a token of one byte has first equal to last.
        result.slices.emplace_back(source.substr(token.first, token.last - token.first + 1));
        result.pointed.emplace_back(source.substr(token.caret, token.last - token.caret + 1));
        return true;
      },
      mode);
  return result;
}

// The reference result: what Tokenize makes of the same source in the same mode. Its output goes
// to a NullOutput because only the list is compared. The texts are copied into strings since the
// list is gone when the function returns.
std::vector<std::string> tokenizerTexts(std::string_view source,
                                        orv::SqfMode mode = orv::SqfMode::Literal) {
  orv::NullOutput discard;
  orv::TokenList list = orv::Tokenize(source, discard, orv::TranslateOptions{mode});
  std::vector<std::string> texts;
  for (size_t i = 0; i < list.size(); ++i) texts.emplace_back(list[i].token);
  return texts;
}

// In both modes.
void expectSameTokens(std::string_view source) {
  for (orv::SqfMode mode : {orv::SqfMode::Literal, orv::SqfMode::Engine}) {
    Scanned scanned = scan(source, mode);
    // The visitor in scan does not stop early, so the scan must call itself complete, and its own
    // count must match the number of visits.
    EXPECT_TRUE(scanned.end.complete);
    EXPECT_EQ(scanned.end.tokenCount, scanned.texts.size());
    EXPECT_EQ(scanned.texts, tokenizerTexts(source, mode))
        << (mode == orv::SqfMode::Engine ? "engine" : "literal")
        << " source: " << testing::PrintToString(source);
  }
}

TEST(Positions, SameTokensAsTheTokenizerOnTrickySources) {
  const char* const sources[] = {
      "",
      "var x = 1;",
      "varx=1;format(a);",
      "v a r x = 1;",
      "VAR x = 1; If a { }",
      "x = true ;x=true;",
      "s = \"a\\\"b\";",
      "x = a\\b; \\\"a; \\\\\"a;",
      "x = \"unclosed ; { }",
      "a<=b; c = \"a b;c\" d;",
      "a/*c*/b; /*/ x; /**/y; /* a /* b */ c */ d;",
      "x = 1; // comment\ny = 2;// end",
      "s = \"a // b\";\nt = \"c /* d\"; */ e;",
      "var x = 1;\r\nvar y = 2;\r\n",
      "x = \"\xE9\xC3\xA9\x80\xFF\"; y\xE9 = 2;",
      "/",
      "a/",
      "*/;",
      "case1:default:return sqf:a b sqf",
      "x=\"a\nb\";",
      "\\",
      "\"",
      "if\\;x;while\"a\";",
      "ifx\ty;",
      "sqf\rx;",
      "format(a); forEach\r\nx; case\"a\": return-1; if",
      "sqf: hint str _pos;\r\n\t x sqf y = 1; case sqf: a b; sqf:\r\rsqf",
      "case (a) sqf : b c; case f(x)) sqf: d e sqf",
      // Engine mode: UTF-8 text, a byte order mark, escapes and comment markers in strings.
      "\xEF\xBB\xBFvar x = \"\xC3\xA9\"; y\xE2\x82\xAC = 2;",
      "s = \"say \\\"hi\\\" \\\\\"; u = \"http://x\"; // c\nv = \"/*\"; */",
      "sqf: a = \"b\\\"c\\\\\"; sqf s = \"\\\\\\\"\";",
      "x = \"a\\",
  };
  for (const char* source : sources) expectSameTokens(source);
}

// Pseudo-random sources built mostly from the characters and pieces that steer the rules.
TEST(Positions, SameTokensAsTheTokenizerOnRandomSources) {
  const std::vector<std::string> pieces = {"/",
                                           "*",
                                           "//",
                                           "/*",
                                           "*/",
                                           "\"",
                                           "\\",
                                           "=",
                                           ";",
                                           "{",
                                           "}",
                                           "(",
                                           ")",
                                           "<",
                                           ">",
                                           "!",
                                           ",",
                                           ":",
                                           "&",
                                           "|",
                                           "$",
                                           " ",
                                           "\n",
                                           "\t",
                                           "\r",
                                           "\r\n",
                                           "a",
                                           "x",
                                           "Z",
                                           "1",
                                           "var",
                                           "VaR",
                                           "if",
                                           "case",
                                           "default",
                                           "return",
                                           "sqf",
                                           "sqf:",
                                           "mat",
                                           "_",
                                           "fo",
                                           "r",
                                           "each",
                                           "\x80",
                                           "\xC3",
                                           "\xA9",
                                           "\xFF",
                                           "\xE2\x82\xAC",
                                           "\xC3\xA9",
                                           "\xEF\xBB\xBF",
                                           std::string(1, '\0'),
                                           "+",
                                           "."};
  std::mt19937 random(20261221);  // fixed seed: the same sources on every run
  for (int round = 0; round < 4000; ++round) {
    // Every other source is UTF-8, which engine mode reads otherwise.
    bool utf8 = round % 2 == 1;
    std::string source;
    size_t length = random() % 40;
    for (size_t k = 0; k < length; ++k) {
      if (random() % 10 == 0) {
        // Any byte at all, now and then.
        source.push_back(static_cast<char>(random() % (utf8 ? 128 : 256)));
      } else {
        const std::string& piece = pieces[random() % pieces.size()];
        if (!utf8 || orv::firstByteNotUtf8(piece) == std::string_view::npos) source.append(piece);
      }
    }
    expectSameTokens(source);
    if (HasFailure()) return;  // one reported source is enough
  }
}

// Each token's first and last character, shown as the source between them.
TEST(Positions, TokensSpanTheirCharactersInTheOriginalSource) {
  struct Case {
    std::string source;
    std::vector<std::string> slices;
  };
  const Case cases[] = {
      {"var x = 1;", {"var", "x", "=", "1", ";"}},
      {"/* lead */ a/*c*/b ;", {"a/*c*/b", ";"}},
      {"// one\n// two\r\nx\t= \"a ; b\" ;", {"x", "=", "\"a ; b\"", ";"}},
      {"v a r x=1;", {"v a r", "x", "=", "1", ";"}},
      {"varx=1;", {"var", "x", "=", "1", ";"}},
      {"y = 1;\r\nz = 2;", {"y", "=", "1", ";", "\r\nz", "=", "2", ";"}},
      {"s = \"\xC3\xA9\";", {"s", "=", "\"\xC3\xA9\"", ";"}},
      {"/*/ a */b;", {"a */b", ";"}},
      {"a\\;b;", {"a\\", ";", "b", ";"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scan(c.source).slices, c.slices) << testing::PrintToString(c.source);
  }
  // Engine mode: a carriage return is whitespace, a name continues past a keyword, and an sqf
  // block's whitespace is a token of its own.
  const Case engine[] = {
      {"y = 1;\r\nz = 2;", {"y", "=", "1", ";", "z", "=", "2", ";"}},
      {"x = fo rmat(1);", {"x", "=", "fo rmat", "(", "1", ")", ";"}},
      {"sqf:\r\n a /* c */ b\r\nsqf", {"sqf", ":", "\r\n ", "a", " /* c */ ", "b", "\r\n", "sqf"}},
      // A byte order mark is no part of the first token; a string's escapes are in its span.
      {"\xEF\xBB\xBFx = \"a\\\"b//c\\\\\";", {"x", "=", "\"a\\\"b//c\\\\\"", ";"}},
  };
  for (const Case& c : engine) {
    EXPECT_EQ(scan(c.source, orv::SqfMode::Engine).slices, c.slices)
        << testing::PrintToString(c.source);
  }
}

// A token that begins with the carriage return of a CR LF line end is pointed at past it, unless
// it is nothing else.
TEST(Positions, ReportsPointPastLeadingCarriageReturns) {
  // The token of "z" starts at the "\r" at offset 6, but the report points at the "z" itself, past
  // the tab and the comment too. The "\r\n" at the very end follows a ";" and yields no token.
  EXPECT_EQ(scan("y = 1;\r\n\t/* c */ z = 2;\r\n").pointed,
            (std::vector<std::string>{"y", "=", "1", ";", "z", "=", "2", ";"}));
  // Here "}" ends the token before anything but the "\r" has joined it, so the "\r" is a token by
  // itself and the caret stays on it.
  EXPECT_EQ(scan("if a {\r\n}\r\n").pointed, (std::vector<std::string>{"if", "a", "{", "\r", "}"}));
}

// What the scan reports at the end, each offset shown as the source from it to the end.
TEST(Positions, TellsWhatWasDroppedAtTheEnd) {
  struct Case {
    std::string source;
    const char* dropped;  // nullptr: nothing dropped
    const char* droppedCaret;
    const char* unclosedString;
    const char* unclosedComment;
    bool sawComment;
    std::string afterLastToken;
  };
  // Turns an offset into the source from there to the end. Different offsets give texts of
  // different lengths, so comparing the texts compares the offsets, and a mismatch can be read
  // directly.
  auto from = [](std::string_view source, size_t offset) {
    return offset == kNoOffset ? std::string("(none)") : std::string(source.substr(offset));
  };
  const Case cases[] = {
      {"var x = 1;", nullptr, nullptr, nullptr, nullptr, false, ""},
      {"x = 1", "1", "1", nullptr, nullptr, false, " 1"},
      {"x = 1;\r\n", "\r\n", nullptr, nullptr, nullptr, false, "\r\n"},
      {"x = 1;\r\n\t/**/ y", "\r\n\t/**/ y", "y", nullptr, nullptr, true, "\r\n\t/**/ y"},
      {"x = ab \"c ; d", "ab \"c ; d", "ab \"c ; d", "\"c ; d", nullptr, false, " ab \"c ; d"},
      {"x = 1; /* open\n y = 2;", nullptr, nullptr, nullptr, "/* open\n y = 2;", true,
       " /* open\n y = 2;"},
      {"x = 1 // tail", "1 // tail", "1 // tail", nullptr, nullptr, true, " 1 // tail"},
      {"// only a comment", nullptr, nullptr, nullptr, nullptr, true, "// only a comment"},
      {"a\"b/*c\"d", "a\"b/*c\"d", "a\"b/*c\"d", "\"b/*c\"d", "/*c\"d", true, "a\"b/*c\"d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.source));
    orv::ScanEnd end = scan(c.source).end;
    EXPECT_EQ(from(c.source, end.droppedText), c.dropped ? c.dropped : "(none)");
    EXPECT_EQ(from(c.source, end.droppedCaret), c.droppedCaret ? c.droppedCaret : "(none)");
    EXPECT_EQ(from(c.source, end.unclosedString), c.unclosedString ? c.unclosedString : "(none)");
    EXPECT_EQ(from(c.source, end.unclosedComment),
              c.unclosedComment ? c.unclosedComment : "(none)");
    EXPECT_EQ(end.sawComment, c.sawComment);
    // lastTokenEnd is one past the last token's last character, and 0 when there was no token, so
    // the source with only a comment comes back whole. When it equals the source's length, substr
    // gives an empty string and does not throw.
    EXPECT_EQ(std::string(c.source.substr(end.lastTokenEnd)), c.afterLastToken);
  }
}

TEST(Positions, StopsWhenTheVisitorSaysSo) {
  std::string_view source = "a = 1; b = 2; c";
  std::vector<size_t> seen;
  orv::ScanEnd end = orv::scanTokenPositions(source, false, [&](const orv::PositionedToken& token) {
    seen.push_back(token.first);
    // Returns false at index 4, after that token was stored, so five offsets are seen. A sixth
    // would mean that the scan called the visitor again after being told to stop.
    return token.index < 4;
  });
  EXPECT_FALSE(end.complete);
  EXPECT_EQ(seen, (std::vector<size_t>{0, 2, 4, 5, 7}));
  EXPECT_EQ(end.droppedText, kNoOffset);  // the end was never reached
}

// Without texts the scan keeps only a few bytes of each token but must split them the same way.
TEST(Positions, SameTokensWithoutTexts) {
  std::string source =
      "VARx = \"a long string literal ; { }\"; returnvalue; /* c */ CaSe1: if\\x; default:";
  struct Seen {
    size_t first, last;
    std::string text;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> withTexts, withoutTexts;
  // Makes a visitor that stores into the given vector. `kept` is captured by value because the
  // parameter is gone once collect returns; the vector belongs to the test and outlives the scan,
  // so a reference will do.
  auto collect = [](std::vector<Seen>& into, size_t kept) {
    return [&into, kept](const orv::PositionedToken& token) {
      into.push_back({token.first, token.last, std::string(token.text.substr(0, kept))});
      return true;
    };
  };
  orv::scanTokenPositions(source, true, collect(withTexts, 8));
  // Nothing is cut off on this side, so equality requires that the scan without texts hands out no
  // more than the first 8 bytes of a token. For the long string these are the opening quote, "a
  // long" and a blank, while first and last must still span all of it.
  orv::scanTokenPositions(source, false, collect(withoutTexts, std::string::npos));
  EXPECT_TRUE(withoutTexts == withTexts);
  // Ties the count to the tokenizer, because two scans that lost the same tokens would still equal
  // each other.
  EXPECT_EQ(withTexts.size(), tokenizerTexts(source).size());
}

}  // namespace
