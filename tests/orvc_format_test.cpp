// orvc --format as a user runs it: sources rewritten in place, --check listing what would change,
// standard input to standard output, a source that does not translate formatted up to its failure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;

// Runs orvc with --format in a fresh scratch folder for each case and checks the exit status, the
// output streams and the text left on disk. The constants below pair a source with its expected
// layout, so a test writes one, runs the program and compares. Since equal text cannot show
// whether a file was rewritten, inode and modification time are compared as well. The last test
// feeds the guide's own example through --check, which ties the documentation to the program.
struct Identity {
  ino_t inode;
  int64_t mtime;
  friend bool operator==(const Identity&, const Identity&) = default;
};

// Replacing the file by a rename changes the inode, and writing into it moves the time, taken in
// nanoseconds so that a quick rewrite still shows. A failed stat marks the test failed but still
// returns zeros.
Identity identityOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return {info.st_ino, info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec};
}

// The CRLF endings matter: the line breaks the formatter inserts must be CRLF too.
constexpr const char* kMessy = "if a{b=1;}\r\nc = 2;\r\n";
constexpr const char* kFormatted = "if a {\r\n    b = 1;\r\n}\r\nc = 2;\r\n";
constexpr const char* kTidy = "x = 1;\n";
constexpr const char* kFailing = "a=1;\nx = max{a};\n";

TEST(OrvcFormat, RewritesSourcesInPlaceAndLeavesTidyOnesAlone) {
  orvtest::ScratchDir dir;
  dir.write("src/messy.orv", kMessy);
  fs::path tidy = dir.write("src/deep/tidy.orv", kTidy);
  dir.write("src/notes.txt", "a=1;b=2;");
  // Must be taken before the run, or there is nothing to compare with.
  Identity before = identityOf(tidy);
  orvtest::RunResult run = orvtest::runOrvc(dir, {"--format", "src"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Comparing the whole map also catches stray files, and shows that notes.txt keeps its
  // unformatted text because it is no .orv file.
  EXPECT_EQ(orvtest::filesBelow(dir.path() / "src"),
            (std::map<std::string, std::string>{
                {"messy.orv", kFormatted}, {"deep/tidy.orv", kTidy}, {"notes.txt", "a=1;b=2;"}}));
  EXPECT_EQ(identityOf(tidy), before) << "a file already formatted is not touched";
}

TEST(OrvcFormat, CheckListsTheFilesItWouldChangeAndWritesNothing) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string listed;
    int status;
  };
  // One file to change is enough for status 1, and the tidy a.orv stays out of the list.
  const Case cases[] = {
      {"all formatted", {{"a.orv", kTidy}, {"b.orv", kFormatted}}, "", 0},
      {"one to change", {{"a.orv", kTidy}, {"b.orv", kMessy}}, "b.orv\n", 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    orvtest::ScratchDir dir;
    std::vector<std::string> args = {"--format", "--check"};
    for (const auto& [name, text] : test.files) {
      dir.write(name, text);
      args.push_back(name);
    }
    orvtest::RunResult run = orvtest::runOrvc(dir, args);
    EXPECT_EQ(run.out, test.listed);
    EXPECT_EQ(run.status, test.status) << run.err;
    for (const auto& [name, text] : test.files)
      EXPECT_EQ(orvtest::readFile(dir.path() / name), text);
  }
}

TEST(OrvcFormat, StandardInputGoesToStandardOutput) {
  orvtest::ScratchDir dir;
  orvtest::RunOptions options;
  options.input = kMessy;
  orvtest::RunResult run = orvtest::runOrvc(dir, {"--format", "-"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kFormatted);
}

TEST(OrvcFormat, ASourceThatDoesNotTranslateIsFormattedUpToItsFailure) {
  orvtest::ScratchDir dir;
  fs::path file = dir.write("bad.orv", kFailing);
  orvtest::RunResult run = orvtest::runOrvc(dir, {"--format", "bad.orv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "bad.orv:2:8: error: Parse error, expected ';' but was '{'\nx = max{a};\n       ^\n");
  // The file is rewritten despite status 1: "a=1;" before the failure gains its blanks, and the
  // failing statement keeps its text.
  EXPECT_EQ(orvtest::readFile(file), "a = 1;\nx = max{a};\n");
}

TEST(OrvcFormat, RefusesOptionsThatMeanNothingForTheLayoutAndMissingFiles) {
  orvtest::ScratchDir dir;
  dir.write("a.orv", kTidy);
  // Status 2 marks a refused command line, apart from the 1 of a failed translation.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--format", "-o", "b.orv", "a.orv"},
        {"--format", "--literal", "a.orv"},
        {"--format", "--indent", "a.orv"}}) {
    orvtest::RunResult run = orvtest::runOrvc(dir, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--format takes no"), std::string::npos) << run.err;
  }
  orvtest::RunResult missing = orvtest::runOrvc(dir, {"--format", "missing.orv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "orvc: cannot read 'missing.orv': No such file or directory\n");
}

// The example of the layout in docs/orvc.md is laid out as orvc lays it out.
TEST(OrvcFormat, TheGuidesExampleIsInTheLayout) {
  std::string guide = orvtest::readFile(fs::path(ORV_SOURCE_DIR) / "docs" / "orvc.md");
  size_t section = guide.find("## Formatting");
  ASSERT_NE(section, std::string::npos);
  // Searching from the heading skips orv blocks earlier in the guide.
  size_t begin = guide.find("```orv\n", section);
  ASSERT_NE(begin, std::string::npos);
  // Steps over the opening fence: three backticks, "orv" and the newline make 7.
  begin += 7;
  std::string example = guide.substr(begin, guide.find("```", begin) - begin);
  orvtest::ScratchDir dir;
  dir.write("example.orv", example);
  orvtest::RunResult run = orvtest::runOrvc(dir, {"--format", "--check", "example.orv"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
