// Runs of the built orv on programs, compared byte for byte: standard output, standard error and
// the exit status.
//
// Every tests/cases/NAME.out is a case: NAME.orv is run as in/test.orv (no NAME.orv: no
// in/test.orv), NAME.out is the whole standard output and NAME.err the whole standard error. A case
// with a NAME.err fails with status 2; one without translates with status 0 and an empty standard
// error. Sources too big or too regular for a fixture are built in the table below.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/text.h"

namespace {

namespace fs = std::filesystem;
using orvtest::repeat;

const fs::path kCases = fs::path(ORV_SOURCE_DIR) / "tests" / "cases";

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCases)) {
    if (entry.path().extension() == ".out") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Case : public testing::TestWithParam<std::string> {};

TEST_P(Case, WritesTheExpectedOutputAndErrorAndStatus) {
  const fs::path base = kCases / GetParam();
  const fs::path source = fs::path(base).replace_extension(".orv");
  const fs::path err = fs::path(base).replace_extension(".err");
  const std::string expectedErr = fs::exists(err) ? orvtest::readFile(err) : "";
  orvtest::ScratchDir dir;
  orvtest::RunResult result;
  if (fs::exists(source)) {
    result = orvtest::runOrv(dir, orvtest::readFile(source));
  } else {
    orvtest::RunOptions options;
    options.workdir = dir.path();
    result = orvtest::run(ORV_BINARY, options);
  }
  EXPECT_EQ(result.out, orvtest::readFile(fs::path(base).replace_extension(".out")));
  EXPECT_EQ(result.err, expectedErr);
  EXPECT_EQ(result.status, expectedErr.empty() ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, Case, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// A file that belongs to no case would silently test nothing.
TEST(Cases, EveryFileBelongsToACase) {
  ASSERT_FALSE(caseNames().empty()) << "no cases in " << kCases;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCases)) {
    const fs::path& path = entry.path();
    if (path.filename() == ".gitattributes") continue;
    std::string extension = path.extension().string();
    EXPECT_TRUE(extension == ".orv" || extension == ".out" || extension == ".err") << path;
    EXPECT_TRUE(fs::exists(fs::path(path).replace_extension(".out")))
        << path.filename() << " has no " << fs::path(path).replace_extension(".out").filename();
  }
}

TEST(Cases, GeneratedSources) {
  // One line of 609 characters; the failing '=' stands at column 326, after a multibyte
  // character, so the shown line is clipped to 80 characters before the caret and 160 in all.
  std::string longLine =
      "/* é */ var a = " + repeat("b+", 150) + "1; x = 1 = 2;" + repeat(" c = d;", 40);
  std::string longShown =
      "..." + repeat("+b", 35) + "+1; x = 1 = 2;" + repeat(" c = d;", 10) + " c = d...";
  struct Generated {
    const char* name;
    std::string source;
    std::string err;
  };
  const Generated cases[] = {
      {"a long line clipped around the caret", "// long\n" + longLine + "\r\n",
       "panic: Parse error, expected ';' but was '='\n"
       "in/test.orv:2:326: error: Parse error, expected ';' but was '='\n" +
           longShown + "\n" + std::string(3 + 80, ' ') + "^\n"},
  };
  for (const Generated& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::ScratchDir dir;
    orvtest::RunResult result = orvtest::runOrv(dir, c.source);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, 2);
  }
}

// The fenced block of `language` that follows `from` in `text`, without its fences.
std::string fencedBlock(const std::string& text, size_t from, const std::string& language) {
  std::string opening = "```" + language + "\n";
  size_t begin = text.find(opening, from);
  if (begin == std::string::npos) return {};
  begin += opening.size();
  size_t end = text.find("```\n", begin);
  return end == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

TEST(Cases, LanguageGuideDiagnosticsExampleIsWhatOrvReports) {
  std::string page = orvtest::readFile(fs::path(ORV_SOURCE_DIR) / "docs/language.md");
  size_t section = page.find("<!-- section: diagnostics -->");
  ASSERT_NE(section, std::string::npos);
  std::string source = fencedBlock(page, section, "orv");
  std::string err = fencedBlock(page, section, "text");
  ASSERT_FALSE(source.empty());
  orvtest::ScratchDir dir;
  orvtest::RunResult result = orvtest::runOrv(dir, source);
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(result.status, 2);
}

}  // namespace
