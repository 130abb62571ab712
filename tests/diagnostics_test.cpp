// Failure reports end to end: orv runs on a source and its whole standard error is compared.
//
// Fixtures live in tests/diagnostics: NAME.orv is the source and NAME.err the expected standard
// error; a NAME.err without NAME.orv is a run with no source file at all. Sources too big or too
// regular for a fixture are built in the table below.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(ORV_SOURCE_DIR) / "tests" / "diagnostics";

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(kFixtures)) {
    if (entry.path().extension() == ".err") names.push_back(entry.path().stem().string());
  }
  return names;
}

std::string repeat(std::string_view text, size_t times) {
  std::string result;
  for (size_t i = 0; i < times; ++i) result.append(text);
  return result;
}

orvtest::RunOptions inFolder(const orvtest::ScratchDir& dir) {
  orvtest::RunOptions options;
  options.workdir = dir.path();
  return options;
}

class Fixture : public testing::TestWithParam<std::string> {};

TEST_P(Fixture, ReportsTheWholeStandardError) {
  fs::path source = kFixtures / (GetParam() + ".orv");
  std::string expected = orvtest::readFile(kFixtures / (GetParam() + ".err"));
  orvtest::ScratchDir dir;
  orvtest::RunResult result;
  if (fs::exists(source)) {
    result = orvtest::runOrv(dir, orvtest::readFile(source));
  } else {
    result = orvtest::run(ORV_BINARY, inFolder(dir));
  }
  EXPECT_EQ(result.err, expected);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out.find("OUTPUT:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, Fixture, testing::ValuesIn(fixtureNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

TEST(Diagnostics, FixturesAreFound) {
  EXPECT_FALSE(fixtureNames().empty()) << kFixtures;
}

TEST(Diagnostics, GeneratedSources) {
  // One line of 609 characters; the failing '=' stands at column 326, after a multibyte
  // character, so the shown line is clipped to 80 characters before the caret and 160 in all.
  std::string longLine =
      "/* é */ var a = " + repeat("b+", 150) + "1; x = 1 = 2;" + repeat(" c = d;", 40);
  std::string longShown =
      "..." + repeat("+b", 35) + "+1; x = 1 = 2;" + repeat(" c = d;", 10) + " c = d...";
  struct Case {
    const char* name;
    std::string source;
    std::string err;
  };
  const Case cases[] = {
      {"nesting one body too deep",
       "// deep\r\n" + repeat("if a {\n", 10000) + "\t/* é */ while b {\r\nx = 1;\n" +
           repeat("}\n", 10001),
       "panic: Nesting too deep\n"
       "in/test.orv:10002:18: error: Nesting too deep\n"
       "\t/* é */ while b {\n"
       "\t                ^\n"
       "in/test.orv:10002:18: note: the body opened here would be nested 10001 deep; the limit is "
       "10000\n"},
      {"a long line clipped around the caret", "// long\n" + longLine + "\r\n",
       "panic: Parse error, expected ';' but was '='\n"
       "in/test.orv:2:326: error: Parse error, expected ';' but was '='\n" +
           longShown + "\n" + std::string(3 + 80, ' ') + "^\n"},
  };
  for (const Case& c : cases) {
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

TEST(Diagnostics, ReadmeExampleIsWhatOrvReports) {
  std::string readme = orvtest::readFile(fs::path(ORV_SOURCE_DIR) / "README.md");
  size_t section = readme.find("<!-- section: diagnostics -->");
  ASSERT_NE(section, std::string::npos);
  std::string source = fencedBlock(readme, section, "orv");
  std::string err = fencedBlock(readme, section, "text");
  ASSERT_FALSE(source.empty());
  orvtest::ScratchDir dir;
  orvtest::RunResult result = orvtest::runOrv(dir, source);
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(result.status, 2);
}

// Failures that are about the file or the output rather than a place in the source.
TEST(Diagnostics, FileAndOutputFailures) {
  {
    orvtest::ScratchDir dir;
    fs::create_directories(dir.path() / "in" / "test.orv");
    orvtest::RunResult result = orvtest::run(ORV_BINARY, inFolder(dir));
    EXPECT_EQ(result.err,
              "panic: No tokens provided\n"
              "in/test.orv: error: No tokens provided\n"
              "in/test.orv: note: the file could not be read: Is a directory\n");
    EXPECT_EQ(result.status, 2);
  }
  {
    // A failed write is reported by its one panic line alone.
    orvtest::ScratchDir dir;
    orvtest::RunOptions toFullDevice;
    toFullDevice.stdoutPath = "/dev/full";
    orvtest::RunResult result = orvtest::runOrv(dir, "x = 1", toFullDevice);
    EXPECT_EQ(result.err, "panic: Cannot write standard output: No space left on device\n");
    EXPECT_EQ(result.status, 2);
  }
}

}  // namespace
