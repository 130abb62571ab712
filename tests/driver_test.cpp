// The orv command as a user runs it: in/test.orv in the working directory, the listings and the
// OUTPUT section on standard output, a failure line on standard error and the exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "orv/output.h"
#include "orv/tokenizer.h"
#include "support/run.h"

namespace {

using namespace std::string_literals;

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The section of `out` that starts after `header` and ends where `next` begins (or at the end).
std::string section(const std::string& out, const std::string& header, const std::string& next) {
  size_t start = out.find(header);
  if (start == std::string::npos) return "<no " + header + ">";
  start += header.size();
  size_t end = next.empty() ? out.size() : out.find(next, start);
  return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Where two texts first differ, or npos when they are equal; for texts too big to print.
size_t firstDifference(const std::string& a, const std::string& b) {
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return i;
  }
  return a.size() == b.size() ? std::string::npos : common;
}

orvtest::RunOptions inFolder(const std::filesystem::path& folder) {
  orvtest::RunOptions options;
  options.workdir = folder;
  return options;
}

struct RunCase {
  std::string name;
  std::string source;
  std::string out;
  int status;
  std::string errLine;  // the first line of standard error; the lines after it are not fixed here
};

void expectRun(const RunCase& c, const orvtest::RunResult& result) {
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(firstLine(result.err), c.errLine);
  if (c.status == 0) {
    EXPECT_EQ(result.err, "");
  }
}

TEST(Driver, UnreadableSourceIsAnEmptySource) {
  const RunCase expected{"", "", "CODE:\n\nTOKENS:\n", 2, "panic: No tokens provided"};
  {
    SCOPED_TRACE("no in/test.orv");
    orvtest::ScratchDir dir;
    expectRun(expected, orvtest::run(ORV_BINARY, inFolder(dir.path())));
  }
  {
    SCOPED_TRACE("in/test.orv is a folder");
    orvtest::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "in/test.orv");
    expectRun(expected, orvtest::run(ORV_BINARY, inFolder(dir.path())));
  }
  {
    SCOPED_TRACE("the source is beside in/, not in it");
    orvtest::ScratchDir dir;
    dir.write("test.orv", "var x = 1;");
    dir.write("in/other.orv", "var x = 1;");
    expectRun(expected, orvtest::run(ORV_BINARY, inFolder(dir.path())));
  }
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

TEST(Driver, FailedWriteToStandardOutputEndsWithStatus2) {
  struct Case {
    std::string name;
    std::string source;
    std::string stdoutPath;  // standard output is this file; closed when empty
    std::string errLine;
  };
  const std::string full = "panic: Cannot write standard output: No space left on device";
  const Case cases[] = {
      {"translated source to /dev/full", "var x = 1;", "/dev/full", full},
      {"empty source to /dev/full", "", "/dev/full", full},
      {"closed standard output", "var x = 1;", "",
       "panic: Cannot write standard output: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::ScratchDir dir;
    orvtest::RunOptions options;
    options.stdoutPath = c.stdoutPath;
    options.closeOutput = c.stdoutPath.empty();
    orvtest::RunResult result = orvtest::runOrv(dir, c.source, options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(firstLine(result.err), c.errLine);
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
  EXPECT_NE(code.find("\nvar greeting = \"Hello, world\";\nvar count;\n"), std::string::npos);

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
    std::string head;        // the source's first line, without comments
    std::string headTokens;  // what it adds to the TOKENS listing
    std::string line;        // repeated to make the rest of the source
    std::string codeLine;    // what each line leaves in the CODE listing
    std::string tokenLines;  // what each line adds to the TOKENS listing
    std::string outputLine;  // what each line adds to the output text
    int status;
    std::string errLine;
  };
  const Case cases[] = {
      {"ordinary code", "", "", "var x = 1; /* one */\n", "var x = 1; \n", "var\nx\n=\n1\n;\n",
       "x = 1;\n", 0, ""},
      {"string with delimiters", "", "", "s = \"a; b\"; // c\n", "s = \"a; b\"; ",
       "s\n=\n\"a; b\"\n;\n", "s = \"a; b\";\n", 0, ""},
      {"no delimiter", "", "", "abc def\n", "abc def\n", "", "", 2, "panic: No tokens provided"},
      {"string never closed", "s = \"", "s\n=\n", "a; b\n", "a; b\n", "", "", 2,
       "panic: No more tokens"},
  };
  const size_t size = 4u << 20;  // several megabytes of source for each case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = c.head, code = c.head, tokens = c.headTokens, output;
    while (source.size() < size) {
      source += c.line;
      code += c.codeLine;
      tokens += c.tokenLines;
      output += c.outputLine;
    }
    orvtest::ScratchDir dir;
    orvtest::RunResult result = orvtest::runOrv(dir, source);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(firstLine(result.err), c.errLine);
    std::string expected = "CODE:\n" + code + "\nTOKENS:\n" + tokens;
    if (c.status == 0) expected += "OUTPUT:\n" + output + "\n";
    EXPECT_EQ(result.out.size(), expected.size());
    EXPECT_EQ(firstDifference(result.out, expected), std::string::npos);
  }
}

}  // namespace
