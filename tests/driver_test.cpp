// The orv command as a user runs it: in/test.orv in the working directory, the listings and the
// OUTPUT section on standard output, a failure line on standard error and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "orv/base/output.h"
#include "orv/tokenizer.h"
#include "support/run.h"
#include "support/text.h"

namespace {

// The section of `out` that starts after `header` and ends where `next` begins (or at the end).
std::string section(const std::string& out, const std::string& header, const std::string& next) {
  size_t start = out.find(header);
  if (start == std::string::npos) return "<no " + header + ">";
  start += header.size();
  size_t end = next.empty() ? out.size() : out.find(next, start);
  return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Only in/test.orv is the source: not a test.orv beside in/, nor another file in it. The run is
// that of a missing source.
TEST(Driver, ReadsOnlyInTestOrvInTheWorkingFolder) {
  orvtest::ScratchDir dir;
  dir.write("test.orv", "var x = 1;");
  dir.write("in/other.orv", "var x = 1;");
  orvtest::RunOptions options;
  options.workdir = dir.path();
  orvtest::RunResult result = orvtest::run(ORV_BINARY, options);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "CODE:\n\nTOKENS:\n");
  EXPECT_EQ(result.err,
            "panic: No tokens provided\n"
            "in/test.orv: error: No tokens provided\n"
            "in/test.orv: note: the file could not be read: No such file or directory\n");
}

TEST(Driver, ArgumentsChangeNothing) {
  const std::string source = "var x = 1;";
  const std::vector<std::vector<std::string>> argumentLists = {
      {"-h"},
      {"--help", "--version"},
      {"in/other.orv"},
      {"-o", "out.sqf", "in/test.orv"},
      {"", "two words", "\xE9"},
  };
  orvtest::ScratchDir dir;
  dir.write("in/other.orv", "var other = 2;");
  const orvtest::RunResult plain = orvtest::runOrv(dir, source);
  ASSERT_EQ(plain.status, 0);
  for (const std::vector<std::string>& args : argumentLists) {
    SCOPED_TRACE(args.front());
    orvtest::RunOptions options;
    options.args = args;
    orvtest::RunResult result = orvtest::runOrv(dir, source, options);
    EXPECT_EQ(result.status, plain.status);
    EXPECT_EQ(result.out, plain.out);
    EXPECT_EQ(result.err, plain.err);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.sqf"));
  }
}

TEST(Driver, BundledExampleListsItsCommentFreeText) {
  const std::string source = orvtest::readFile(ORV_SOURCE_DIR "/in/test.orv");
  ASSERT_NE(source.find("//"), std::string::npos);
  ASSERT_NE(source.find("/*"), std::string::npos);
  orvtest::ScratchDir dir;
  orvtest::RunResult result = orvtest::runOrv(dir, source);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");

  // The three sections come in order, each once.
  ASSERT_EQ(result.out.rfind("CODE:\n", 0), 0u);
  size_t tokensAt = result.out.find("\nTOKENS:\n");
  size_t outputAt = result.out.find("\nOUTPUT:\n");
  ASSERT_NE(tokensAt, std::string::npos);
  ASSERT_NE(outputAt, std::string::npos);
  EXPECT_LT(tokensAt, outputAt);

  const std::string code = section(result.out, "CODE:\n", "\nTOKENS:\n");
  EXPECT_EQ(code, orv::removeComments(source));
  EXPECT_EQ(code.find("//"), std::string::npos);
  EXPECT_EQ(code.find("/*"), std::string::npos);
  EXPECT_EQ(code.find("*/"), std::string::npos);
  EXPECT_NE(code.find("\nvar greeting = \"Hello, world\";\nvar counter;\n"), std::string::npos);

  orv::NullOutput discard;
  const std::string tokens = section(result.out, "\nTOKENS:\n", "OUTPUT:\n");
  EXPECT_EQ(tokens, orv::Tokenize(source, discard).listing());
  EXPECT_EQ(tokens.rfind("var\ngreeting\n=\n\"Hello, world\"\n;\n", 0), 0u);
  EXPECT_NE(tokens.find("\nsqf\n:\ndiag_log\"raw SQF\"\n;\nsqf\n"), std::string::npos);

  const std::string output = section(result.out, "\nOUTPUT:\n", "");
  EXPECT_EQ(output.rfind("greeting = \"Hello, world\";\n", 0), 0u);
  EXPECT_EQ(output.substr(output.size() - 3), ";\n\n");  // the output text, then one line feed
}

TEST(Driver, SeveralMegabytesAreListedWhole) {
  struct Case {
    std::string name;
    size_t size;             // the source is made at least this long
    std::string head;        // the source's first line, without comments
    std::string headTokens;  // what it adds to the TOKENS listing
    std::string line;        // repeated to make the rest of the source
    std::string codeLine;    // what each line leaves in the CODE listing
    std::string tokenLines;  // what each line adds to the TOKENS listing
    std::string outputLine;  // what each line adds to the output text
    int status;
    std::string errLine;
  };
  const size_t several = 4u << 20;
  const Case cases[] = {
      {"ordinary code", several, "", "", "var x = 1; /* one */\n", "var x = 1; \n",
       "var\nx\n=\n1\n;\n", "x = 1;\n", 0, ""},
      {"a million statements", 7000000, "", "", "x = 1;\n", "x = 1;\n", "x\n=\n1\n;\n", "x = 1;\n",
       0, ""},
      {"string with delimiters", several, "", "", "s = \"a; b\"; // c\n", "s = \"a; b\"; ",
       "s\n=\n\"a; b\"\n;\n", "s = \"a; b\";\n", 0, ""},
      {"no delimiter", several, "", "", "abc def\n", "abc def\n", "", "", 2,
       "panic: No tokens provided"},
      {"string never closed", several, "s = \"", "s\n=\n", "a; b\n", "a; b\n", "", "", 2,
       "panic: No more tokens"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = c.head, code = c.head, tokens = c.headTokens, output;
    while (source.size() < c.size) {
      source += c.line;
      code += c.codeLine;
      tokens += c.tokenLines;
      output += c.outputLine;
    }
    orvtest::ScratchDir dir;
    orvtest::RunResult result = orvtest::runOrv(dir, source);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(orvtest::firstLine(result.err), c.errLine);
    std::string expected = "CODE:\n" + code + "\nTOKENS:\n" + tokens;
    if (c.status == 0) expected += "OUTPUT:\n" + output + "\n";
    EXPECT_TRUE(orvtest::sameText(result.out, expected));
  }
}

}  // namespace
