// Whole runs of the built orv on programs too large for a fixture file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "orv/parser.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

// Builds orv programs in memory, runs the built orv on each in a scratch directory, and checks
// exit status, standard output and standard error. The bundled example gets a light check.
// Generated programs are compared with output built by the same repetition helper, so a size or
// depth limit is tested from both sides.
std::string firstLine(const std::string& text) {
  size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

TEST(EndToEnd, TheBundledExampleTranslates) {
  orvtest::ScratchDir dir;
  std::string source = orvtest::readFile(fs::path(ORV_SOURCE_DIR) / "in" / "test.orv");
  ASSERT_NE(source, "");
  orvtest::RunResult result = orvtest::runOrv(dir, source);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("\nOUTPUT:\n"), std::string::npos);
}

std::string repeated(const std::string& text, size_t times) {
  std::string result;
  // One allocation holds the whole result: a million copies of the 7-byte "x = 1;\n" take
  // 7,000,000 bytes.
  result.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) result += text;
  return result;
}

// Depth 2 gives two "if c {" lines, one "x = 1;" and two "}" lines, so the braces balance at every
// depth.
std::string nestedIfs(int depth) {
  return repeated("if c {\n", static_cast<size_t>(depth)) + "x = 1;\n" +
         repeated("}\n", static_cast<size_t>(depth));
}

TEST(EndToEnd, GeneratedProgramsAtTheLimits) {
  struct Row {
    const char* name;
    std::string source;
    std::string outputSection;  // expected at the end of standard output, when the run succeeds
    std::string errorLine;      // expected first line of standard error, when it fails
  };
  const Row rows[] = {
      {"a million statements", repeated("x = 1;\n", 1000000),
       "OUTPUT:\n" + repeated("x = 1;\n", 1000000) + "\n", ""},
      {"bodies nested to the limit", nestedIfs(orv::kMaxNesting),
       "OUTPUT:\n" + repeated("if (c) then {\n", orv::kMaxNesting) + "x = 1;\n" +
           repeated("};\n", orv::kMaxNesting) + "\n",
       ""},
      {"bodies nested one deeper", nestedIfs(orv::kMaxNesting + 1), "",
       "panic: Nesting too deep\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    orvtest::ScratchDir dir;
    orvtest::RunResult result = orvtest::runOrv(dir, row.source);
    // An empty errorLine marks a row that must succeed, so a failing row has to set it.
    if (row.errorLine.empty()) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      // Only the end is compared, since other text may precede the section; a mismatch prints this
      // short message instead of megabytes.
      EXPECT_TRUE(result.out.ends_with(row.outputSection)) << "the OUTPUT section differs";
    } else {
      EXPECT_EQ(result.status, 2);
      // The line feed is part of the comparison; later lines of standard error are left unchecked.
      EXPECT_EQ(firstLine(result.err), row.errorLine);
      EXPECT_EQ(result.out.find("OUTPUT:"), std::string::npos);
    }
  }
}

}  // namespace
