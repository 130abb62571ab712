// orv run on hostile input: every byte value, NUL bytes, huge tokens, deeply nested parentheses and
// very long lists. Every run must end with the listings and either the translation (status 0) or
// one failure line (status 2). Deep bodies, an output that cannot be written and a folder as the
// source are held, for orvc as well, by frontends_test.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/base/failure.h"
#include "orv/base/output.h"
#include "orv/parser.h"
#include "orv/report/failureReport.h"
#include "orv/tokenizer.h"
#include "support/machine.h"
#include "support/run.h"
#include "support/text.h"

namespace {

using orvtest::firstLine;
using orvtest::repeat;
using orvtest::RunOptions;
using orvtest::RunResult;
using orvtest::ScratchDir;

constexpr size_t k50MB = 50u << 20;

// A run on 50 MB takes seconds, and many more under the sanitizers.
RunOptions fiftyMegabyteRun() {
  RunOptions options;
  options.deadline = std::chrono::seconds(300);
  return options;
}

// A source byte as the tokenizer writes it into token text: the code point of its value, in UTF-8.
std::string converted(std::string_view bytes) {
  std::string text;
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      text.push_back(ch);
    } else {
      text.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return text;
}

// A program written token by token, one blank between tokens, which the tokenizer drops; no
// generator puts two names next to each other, so the source's tokens are exactly these.
struct Program {
  std::string source;
  std::vector<std::string> tokens;

  void add(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
      if (!source.empty()) source.push_back(' ');
      source.append(text);
      tokens.emplace_back(text);
    }
  }
};

// The run translated `source` into `sqf`.
void expectTranslation(const RunResult& result, std::string_view source,
                       const std::vector<std::string>& tokens, std::string_view sqf) {
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::string out = orvtest::listings(source, tokens);
  out.append("OUTPUT:\n").append(sqf).append("\n");
  EXPECT_TRUE(orvtest::sameText(result.out, out)) << "standard output";
}

// The run wrote the listings and then failed with `panic`, the first line on standard error.
void expectFailure(const RunResult& result, std::string_view source,
                   const std::vector<std::string>& tokens, std::string_view panic) {
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(firstLine(result.err), panic);
  EXPECT_TRUE(orvtest::sameText(result.out, orvtest::listings(source, tokens)))
      << "standard output";
}

TEST(HostileBytes, EveryByteValueInsideAString) {
  // A backslash protects the quote and the backslash, so all 256 values stand in one literal.
  std::string literal = "\"";
  for (int c = 0; c < 256; ++c) {
    if (c == '"' || c == '\\') literal.push_back('\\');
    literal.push_back(static_cast<char>(c));
  }
  literal.push_back('"');
  std::string source = "s = " + literal + ";";
  std::string token = converted(literal);

  ScratchDir dir;
  expectTranslation(orvtest::runOrv(dir, source), source, {"s", "=", token, ";"},
                    "s = " + token + ";\n");
}

TEST(HostileBytes, EveryByteValueOutsideStrings) {
  // All values in ascending order in an inline SQF block, the quote and the backslash protected.
  // Whitespace is dropped, every delimiter is a token of its own, and everything between two
  // delimiters is one token; the block writes the tokens joined.
  std::string bytes;
  for (int c = 0; c < 256; ++c) {
    if (c == '"' || c == '\\') bytes.push_back('\\');
    bytes.push_back(static_cast<char>(c));
  }
  std::string source = "sqf:" + bytes + "; sqf ";

  std::string controls;
  for (int c = 0; c < 0x20; ++c) {
    if (c != '\t' && c != '\n') controls.push_back(static_cast<char>(c));
  }
  std::string high = "~\x7f";
  for (int c = 0x80; c < 256; ++c) high.push_back(static_cast<char>(c));
  std::vector<std::string> inner = {
      controls, "!",
      "\\\"#",  "$",
      "%",      "&",
      "'",      "(",
      ")",      "*+",
      ",",      "-./0123456789",
      ":",      ";",
      "<",      "=",
      ">",      "?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\\\]^_`abcdefghijklmnopqrstuvwxyz",
      "{",      "|",
      "}",      converted(high),
      ";"};
  std::vector<std::string> tokens = {"sqf", ":"};
  tokens.insert(tokens.end(), inner.begin(), inner.end());
  tokens.push_back("sqf");
  std::string sqf;
  for (const std::string& token : inner) sqf.append(token);

  ScratchDir dir;
  expectTranslation(orvtest::runOrv(dir, source), source, tokens, sqf + "\n");
}

// NUL bytes are ordinary characters everywhere; inputs a fuzzer found are kept here too.
TEST(HostileBytes, NulBytesAndFuzzFindings) {
  using namespace std::string_literals;
  struct Case {
    std::string source;
    std::vector<std::string> tokens;
    std::string sqf;    // the translation, when the run succeeds
    std::string panic;  // the first line on standard error, when it fails
  };
  const Case cases[] = {
      {"\0"s, {}, "", "panic: No tokens provided"},
      {"x = a\0b;"s, {"x", "=", "a\0b"s, ";"}, "x = a\0b;\n"s, ""},
      {"s = \"\0;\0\";"s, {"s", "=", "\"\0;\0\""s, ";"}, "s = \"\0;\0\";\n"s, ""},
      // A NUL after a keyword starts the next token.
      {"var\0x = 1;"s, {"var", "\0x"s, "=", "1", ";"}, "\0x = 1;\n"s, ""},
      // The failure names the token whole, NUL and all.
      {"switch a { \0z }"s,
       {"switch", "a", "{", "\0z"s, "}"},
       "",
       "panic: Parse error, expected '}' but was '\0z'"s},
      // A lone lead byte of a UTF-8 sequence, with no token at all.
      {"\xc2", {}, "", "panic: No tokens provided"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.source));
    ScratchDir dir;
    RunResult result = orvtest::runOrv(dir, c.source);
    if (c.panic.empty()) {
      expectTranslation(result, c.source, c.tokens, c.sqf);
    } else {
      expectFailure(result, c.source, c.tokens, c.panic);
    }
  }
}

// The report reads the source around the failure; a source that ends inside a UTF-8 sequence
// must not be read past its end. Each source lies in a buffer of exactly its size, so that the
// address sanitizer sees any byte read beyond it.
TEST(HostileBytes, ReportOnSourceEndingInsideACharacter) {
  for (std::string_view text :
       {"\xc2", "x = \xc2", "x = \xe2\x82", "if a { \xf0\x9f\x98", "switch a { \xf4"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    std::vector<char> buffer(text.begin(), text.end());
    std::string_view source(buffer.data(), buffer.size());
    orv::NullOutput discard;
    orv::TokenList tokens = orv::Tokenize(source, discard);
    try {
      orv::Parse(tokens);
      ADD_FAILURE() << "translated";
    } catch (const orv::Failure& failure) {
      std::string report = orv::describeFailure(failure, {"in/test.orv", source, 0});
      EXPECT_NE(report.find(failure.message()), std::string::npos) << report;
      EXPECT_EQ(report.back(), '\n');
    }
  }
}

TEST(HostileSizes, FiftyMegabyteToken) {
  std::string name = repeat("a1_.\xe9", k50MB / 5);
  {
    SCOPED_TRACE("the token is the whole source, so it is dropped at the end");
    ScratchDir dir;
    expectFailure(orvtest::runOrv(dir, name, fiftyMegabyteRun()), name, {},
                  "panic: No tokens provided");
  }
  {
    SCOPED_TRACE("the token is a value");
    std::string source = "x = " + name + ";";
    std::string token = converted(name);
    ScratchDir dir;
    expectTranslation(orvtest::runOrv(dir, source, fiftyMegabyteRun()), source,
                      {"x", "=", token, ";"}, "x = " + token + ";\n");
  }
}

TEST(HostileSizes, FiftyMegabyteStringNeverClosed) {
  std::string_view piece = "a; {}(\n\xe9,";
  std::string source = "x = \"" + repeat(piece, k50MB / piece.size() + 1);
  ScratchDir dir;
  expectFailure(orvtest::runOrv(dir, source, fiftyMegabyteRun()), source, {"x", "="},
                "panic: No more tokens");
}

TEST(HostileSizes, HundredThousandNestedParentheses) {
  constexpr size_t kDepth = 100000;
  std::string nested = repeat("(", kDepth) + "a" + repeat(")", kDepth);
  struct Case {
    std::vector<std::string_view> before, after;
    std::string sqfBefore, sqfAfter;
  };
  const Case cases[] = {
      {{"var", "x", "="}, {";"}, "x = ", ";\n"},
      {{"f", "("}, {")", ";"}, "[", "] call f;\n"},
  };
  for (const Case& c : cases) {
    Program program;
    for (std::string_view token : c.before) program.add({token});
    for (size_t i = 0; i < kDepth; ++i) program.add({"("});
    program.add({"a"});
    for (size_t i = 0; i < kDepth; ++i) program.add({")"});
    for (std::string_view token : c.after) program.add({token});
    SCOPED_TRACE(c.sqfAfter);
    ScratchDir dir;
    expectTranslation(orvtest::runOrv(dir, program.source), program.source, program.tokens,
                      c.sqfBefore + nested + c.sqfAfter);
  }
}

TEST(HostileSizes, HundredThousandLabelsAndParameters) {
  constexpr int kCount = 100000;
  struct Case {
    const char* name;
    std::function<void(Program&, std::string&)> generate;
  };
  const Case cases[] = {
      {"switch",
       [](Program& program, std::string& sqf) {
         program.add({"switch", "a", "{"});
         sqf = "switch (a) do {\n";
         for (int i = 0; i < kCount; ++i) {
           std::string n = std::to_string(i);
           program.add({"case", n, ":", "x", "=", n, ";"});
           sqf += "case " + n + ":\n{\nx = " + n + ";\n};\n";
         }
         program.add({"}"});
         sqf += "};\n";
       }},
      {"func",
       [](Program& program, std::string& sqf) {
         program.add({"func", "f", "("});
         sqf = "f = {\n";
         for (int i = 0; i < kCount; ++i) {
           std::string n = std::to_string(i);
           if (i > 0) program.add({","});
           program.add({"p" + n});
           sqf += "p" + n + " = _this select " + n + ";\n";
         }
         program.add({")", "{", "}"});
         sqf += "};\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program;
    std::string sqf;
    c.generate(program, sqf);
    ScratchDir dir;
    expectTranslation(orvtest::runOrv(dir, program.source), program.source, program.tokens, sqf);
  }
}

// orv has no size limit of its own, but memory that runs out (here under an address-space limit),
// reading an endless source or translating a huge one, ends the run with a panic line and status
// 2, never an abort.
TEST(HostileSizes, MemoryThatRunsOutEndsWithAPanic) {
  ORVTEST_SKIP_WITHOUT(orvtest::Feature::kAddressSpaceLimit);
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  };
  const Case cases[] = {
      {"an endless source",
       [](const std::filesystem::path& path) {
         std::filesystem::create_symlink("/dev/zero", path);
       }},
      {"a huge source",
       [](const std::filesystem::path& path) {
         int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, off_t{900} << 20), 0);
         ::close(fd);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "in");
    c.make(dir.path() / "in/test.orv");
    RunOptions options;
    options.args = {"-c", "ulimit -v 1572864 && exec \"$0\" > /dev/null", ORV_BINARY};
    options.workdir = dir.path();
    RunResult result = orvtest::run("/bin/sh", options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "panic: out of memory\n");
  }
}

}  // namespace
