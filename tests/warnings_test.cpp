// orvc's warnings, whole runs of the built orvc: every tests/warnings/NAME.orv is compiled as
// NAME.orv, with the options in NAME.args (one a line) when there is one; NAME.err is the whole
// standard error (none: nothing), and the run fails with status 1 exactly when it reports an
// error. Then the programs that must give no warning at all, and the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/programGenerator.h"
#include "orv/base/output.h"
#include "orv/positionScan.h"
#include "orv/tokenizer.h"
#include "orv/warnings/tokenCarets.h"
#include "orv/warnings/warningCandidates.h"
#include "orv/warnings/warnings.h"
#include "support/languageGuide.h"
#include "support/run.h"
#include "support/text.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(ORV_SOURCE_DIR) / "tests" / "warnings";

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(kFixtures)) {
    if (entry.path().extension() == ".orv") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> found;
  size_t begin = 0;
  for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    found.push_back(text.substr(begin, end - begin));
  }
  return found;
}

std::string fixture(const std::string& name, const char* extension) {
  fs::path path = kFixtures / (name + extension);
  return fs::exists(path) ? orvtest::readFile(path) : "";
}

class Fixture : public testing::TestWithParam<std::string> {};

TEST_P(Fixture, ReportsExactlyItsWarningsAndTheirSqfIsTheSameWithout) {
  const std::string name = GetParam();
  const std::string source = fixture(name, ".orv");
  const std::string expected = fixture(name, ".err");
  std::vector<std::string> args = lines(fixture(name, ".args"));
  orvtest::ScratchDir dir;
  dir.write(name + ".orv", source);
  std::vector<std::string> run = args;
  run.insert(run.end(), {name + ".orv", "-o", "out.sqf"});
  orvtest::RunResult result = orvtest::runOrvc(dir, run);
  EXPECT_EQ(result.err, expected);
  bool failed = expected.find(": error: ") != std::string::npos;
  EXPECT_EQ(result.status, failed ? 1 : 0);
  EXPECT_EQ(fs::exists(dir.path() / "out.sqf"), !failed) << "the output is written exactly when "
                                                            "the file translates";
  // Warnings never change the SQF: the same options under -w write the same text.
  std::vector<std::string> quiet = args;
  std::erase_if(quiet, [](const std::string& arg) { return arg.starts_with("-W"); });
  quiet.insert(quiet.end(), {"-w", name + ".orv"});
  orvtest::RunResult without = orvtest::runOrvc(dir, quiet);
  EXPECT_EQ(without.err.find("warning"), std::string::npos) << without.err;
  if (!failed) {
    EXPECT_EQ(without.out, orvtest::readFile(dir.path() / "out.sqf"));
  }
}

INSTANTIATE_TEST_SUITE_P(Warnings, Fixture, testing::ValuesIn(fixtureNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// What orvc --check reports for `source`, in engine SQF.
orvtest::RunResult check(const std::string& source, std::vector<std::string> options = {}) {
  orvtest::ScratchDir dir;
  dir.write("p.orv", source);
  options.insert(options.end(), {"--check", "p.orv"});
  return orvtest::runOrvc(dir, options);
}

TEST(NoFalseAlarms, TheBundledExampleGivesNoWarning) {
  orvtest::RunResult result = check(orvtest::readFile(fs::path(ORV_SOURCE_DIR) / "in/test.orv"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

// The pitfalls show the slips that the warnings are for; every other example is meant as written.
TEST(NoFalseAlarms, TheLanguageGuideExamplesOutsideThePitfallsGiveNoWarning) {
  orvtest::LanguageGuide guide = orvtest::languageGuide();
  ASSERT_EQ(guide.problem, "");
  std::string page = orvtest::readFile(fs::path(ORV_SOURCE_DIR) / orvtest::kLanguageGuide);
  size_t pitfalls = page.find("\n### Pitfalls\n");
  size_t pitfallsEnd = pitfalls == std::string::npos ? pitfalls : page.find("\n#", pitfalls + 1);
  auto lineOf = [&](size_t offset) {
    return offset == std::string::npos
               ? offset
               : static_cast<size_t>(std::count(page.begin(), page.begin() + offset, '\n')) + 2;
  };
  size_t firstPitfall = lineOf(pitfalls);
  size_t afterPitfalls = lineOf(pitfallsEnd);
  size_t checked = 0;
  for (const orvtest::GuideExample& example : guide.examples) {
    bool isPitfall = example.source.line >= firstPitfall && example.source.line < afterPitfalls;
    bool fails =
        std::any_of(example.results.begin(), example.results.end(),
                    [](const orvtest::FencedBlock& block) { return block.info == "error"; });
    if (isPitfall || fails) continue;
    SCOPED_TRACE(std::string(orvtest::kLanguageGuide) + " line " +
                 std::to_string(example.source.line));
    std::string warnings = check(example.source.text).err;
    EXPECT_EQ(warnings, "") << example.source.text;
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

TEST(NoFalseAlarms, GeneratedProgramsWithoutTheTrapsGiveNoWarning) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string program = orvbench::generateProgram(200'000, seed, orvbench::Traps::Without);
    orvtest::RunResult result = check(program);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
  }
}

// The quick scan for warning candidates decides whether the text is read at all: whatever it
// skips, a full read must find nothing in. Sources near the traps, in both modes.
TEST(QuickLook, MissesNothingThatReadingTheWholeTextFinds) {
  std::vector<std::string> sources = {"var total = base price;\n",
                                      "x = a + b;\n",
                                      "x = \"a\" \"b\";\n",
                                      "x = 1;\nlast",
                                      "x = 1; \"open",
                                      "var x = 1; return",
                                      "sqf: hint str _pos; sqf\n",
                                      "var s = format(x);\n",
                                      "x = 1;\r\ny = 2;\r\n",
                                      "a /* c */ b = 1;\n",
                                      "a // c\nb = 1;\n",
                                      "\\\" a b\n",
                                      "case\"a\": x = 1;\n",
                                      "var var x;\n",
                                      "x = \\ var y;\n",
                                      "sqf : a b sqf x y;\n",
                                      "func f(_a) { return _a; }\n",
                                      "VAR x = 1;\n",
                                      "if a {\n    b = 1\n}\n"};
  for (uint64_t seed = 1; seed <= 3; ++seed)
    sources.push_back(orvbench::generateProgram(20'000, seed));
  size_t passedOver = 0;
  for (const std::string& source : sources) {
    for (orv::SqfMode mode : {orv::SqfMode::Engine, orv::SqfMode::Literal}) {
      SCOPED_TRACE(source.substr(0, 40));
      orv::NullOutput discard;
      orv::TokenList tokens = orv::Tokenize(source, discard);
      orv::WarningFinder full("p.orv", source, tokens, mode);
      full.setTextCandidates(true);
      full.lookAtTokens();
      size_t found = full.finish().size();
      if (!orv::mayHaveTextWarnings(source, mode)) {
        EXPECT_EQ(orv::findWarnings("p.orv", source, tokens, mode).size(), found);
        ++passedOver;
      }
    }
  }
  EXPECT_GE(passedOver, 4u) << "the clean sources are passed over";
}

// A long text is scanned in parallel chunks, each from a line start: what a chunk begins inside
// (a comment, a string, a line missing its ';') must count as in a single pass. Each insertion is
// tried at every line start near the quarters of a clean program, after a line that ends a
// statement or a brace (so outside any comment).
TEST(QuickLook, ReadsALongTextInPartsAsInOneGo) {
  const std::string clean = orvbench::generateProgram(80'000, 5, orvbench::Traps::Without);
  ASSERT_FALSE(orv::mayHaveTextWarnings(clean, orv::SqfMode::Engine));
  struct Insertion {
    std::string text;
    bool candidate;
  };
  const std::vector<Insertion> insertions = {
      {"a b;\n", true},                 // joined words at a line start
      {"x = 1\ny = 2;\n", true},        // a ';' missing at the end of a line
      {"/*\na b\n*/\n", false},         // a comment that hides them
      {"s = \"\na b\n\";\n", false},    // a string that holds them
      {"s = \"\n\" x;\n", true},        // a string that closes on the next line, then a name
      {"y = 1; // a\nz = 2;\n", false}  // a line comment, ended by its line feed
  };
  size_t tried = 0;
  for (size_t quarter = 1; quarter < 4; ++quarter) {
    size_t around = clean.size() / 4 * quarter;
    for (size_t at = clean.rfind('\n', around - 1000) + 1; at < around + 1000;
         at = clean.find('\n', at) + 1) {
      if (std::string_view(";{}").find(clean[at - 2]) == std::string_view::npos) continue;
      for (const Insertion& insertion : insertions) {
        std::string source = clean;
        source.insert(at, insertion.text);
        EXPECT_EQ(orv::mayHaveTextWarnings(source, orv::SqfMode::Engine), insertion.candidate)
            << insertion.text << " at " << at;
        ++tried;
      }
    }
  }
  EXPECT_GT(tried, 100u);
}

// Warnings the tokens alone show are placed by following the tokens' texts through the source,
// skipping ranges without a warning by length alone: the places must be the position scan's, past
// sqf blocks that keep their blanks, strings, escapes and comments.
TEST(WarningPlaces, WarningsOfTokensStandWhereThePositionScanPutsThem) {
  std::vector<std::string> sources = {
      "sqf: a  b\n\tc sqf\nx = \"\\\" é\"; /* c */ y = z; w = 1; v = 2; u = 3;\nfunc f(a) {}\n",
      "x = 1; y = 2; z = 3; // c\nsqf:  sqf w = \"a\nb\"; \\\"; v = 4;\nfor var i = 0; i < 1 {}\n",
      // Engine mode: a byte order mark, escapes and comment markers in strings (inside an sqf
      // block the escapes stay), UTF-8 text.
      "\xEF\xBB\xBFs = \"a\\\"b\\\\c\"; t = \"//\"; u = 1; v = 2; w = 3; x = 4; y = 5; z = 6;\n"
      "func f(a) {}\n"
      "sqf: hint \"a\\\\\\\"b\"; q = 1; r = \"/*\"; s = 3; t = 4; u = 5; sqf\n"
      "v = \"\xC3\xA9\\\\\"; a = 1; b = 2; c = 3; d = 4; e = 5; f = 6; g = 7;\n"
      "switch x { case 1: k = 1; l = 2; m = 3; n = 4; o = 5; p = 6; }\nfunc g(b) {}\n"};
  for (uint64_t seed = 1; seed <= 3; ++seed)
    sources.push_back(orvbench::generateProgram(30'000, seed));
  size_t followed = 0;
  for (const std::string& source : sources) {
    for (orv::SqfMode mode : {orv::SqfMode::Engine, orv::SqfMode::Literal}) {
      SCOPED_TRACE(source.substr(0, 40));
      if (orv::mayHaveTextWarnings(source, mode)) continue;
      orv::NullOutput discard;
      orv::TokenList tokens = orv::Tokenize(source, discard, orv::TranslateOptions{mode});
      orv::WarningFinder scanned("p.orv", source, tokens, mode);
      scanned.setTextCandidates(true);
      scanned.lookAtTokens();
      std::vector<orv::Diagnostic> expected = scanned.finish();
      std::vector<orv::Diagnostic> found = orv::findWarnings("p.orv", source, tokens, mode);
      ASSERT_EQ(found.size(), expected.size());
      for (size_t k = 0; k < found.size(); ++k) {
        EXPECT_EQ(found[k].place.offset, expected[k].place.offset) << found[k].message;
        EXPECT_EQ(found[k].place.line, expected[k].place.line);
        EXPECT_EQ(found[k].place.column, expected[k].place.column);
      }
      followed += found.empty() ? 0 : 1;
    }
  }
  EXPECT_GE(followed, 4u) << "most sources have warnings of tokens alone";
}

// Following the tokens' texts through the source, every token, and tokens far apart (reached by
// skipping the texts between by length), stands where the position scan puts it. No fallback
// here: the texts must match.
TEST(WarningPlaces, FollowingTheTextsFindsEachTokenWhereThePositionScanDoes) {
  std::vector<std::string> sources = {
      "\xEF\xBB\xBFs = \"a\\\"b\\\\c\\n\"; t = \"//\"; u = 1; v = 2; w = 3; x = 4; y = 5; z = 6;\n"
      "sqf: hint \"a\\\\\\\"b\"; q = 1; r = \"/*\"; s = 3; t = 4; u = 5; sqf\n"
      "v = \"\xC3\xA9\\\\\\\"\"; a = 1; b = 2; c = 3; d = 4; e = 5; f = 6; g = 7; // \"\n"
      "switch x { case sqf: k = \"\\\\\"; l = 2; m = 3; n = 4; o = 5; sqf p = \"\\\"\"; }\n"
      "sqfx = \"\\\\\"; a = 1; b = 2; c = 3; d = 4; e = 5; sqf\n: g = \"\\\\\"; sqf h = 1;\n",
      "x = \"caf\xE9 \\\"\"; y = 1; z = 2; a = 3; b = 4; c = 5; d = 6; e = \"\xFF\"; f = 7;\n"};
  for (uint64_t seed = 1; seed <= 2; ++seed)
    sources.push_back(orvbench::generateProgram(30'000, seed));
  for (const std::string& source : sources) {
    for (orv::SqfMode mode : {orv::SqfMode::Engine, orv::SqfMode::Literal}) {
      SCOPED_TRACE(source.substr(0, 40));
      SCOPED_TRACE(mode == orv::SqfMode::Engine ? "engine" : "literal");
      orv::NullOutput discard;
      orv::TokenList tokens = orv::Tokenize(source, discard, orv::TranslateOptions{mode});
      std::vector<size_t> carets;
      orv::scanTokenPositions(
          source, false,
          [&](const orv::PositionedToken& token) {
            carets.push_back(token.caret);
            return true;
          },
          mode);
      ASSERT_EQ(carets.size(), tokens.size());
      for (size_t step : {1, 9, 23}) {
        std::vector<size_t> wanted;
        std::vector<size_t> expected;
        for (size_t k = step - 1; k < tokens.size(); k += step) {
          wanted.push_back(k);
          expected.push_back(carets[k]);
        }
        std::optional<std::vector<size_t>> found =
            orv::findTokenCarets(source, tokens, mode, wanted);
        ASSERT_TRUE(found.has_value()) << "step " << step;
        EXPECT_EQ(*found, expected) << "step " << step;
      }
    }
  }
}

TEST(WarningOptions, CheckWritesNothingAndAFolderCountsTheWarningsInFileOrder) {
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", "hint(\"a\");\n");
  dir.write("src/b.orv", "x = 1;\n");
  dir.write("src/c.orv", "var total = base price;\nhint(\"c\");\n");
  orvtest::RunResult single = orvtest::runOrvc(dir, {"--check", "src/b.orv"});
  EXPECT_EQ(single.status, 0);
  EXPECT_EQ(single.out, "");
  EXPECT_EQ(orvtest::runOrvc(dir, {"--check", "src/b.orv", "-o", "b.sqf"}).status, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "b.sqf"));

  orvtest::RunResult folder = orvtest::runOrvc(dir, {"-w", "src", "-o", "quiet", "-j", "3"});
  EXPECT_EQ(folder.err, "3 files compiled, 0 failed\n");
  folder = orvtest::runOrvc(dir, {"src", "-o", "out", "-j", "3"});
  EXPECT_EQ(folder.status, 0);
  std::vector<std::string> heads;
  for (const std::string& line : lines(folder.err)) {
    if (line.find(": warning: ") != std::string::npos) heads.push_back(line.substr(0, 10));
  }
  EXPECT_EQ(heads, (std::vector<std::string>{"src/a.orv:", "src/c.orv:", "src/c.orv:"}));
  EXPECT_TRUE(folder.err.ends_with("\n3 files compiled, 0 failed, 3 warnings\n")) << folder.err;
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/c.sqf"),
            orvtest::readFile(dir.path() / "quiet/c.sqf"));

  // -Werror fails the files with warnings, and writes nothing for them.
  folder = orvtest::runOrvc(dir, {"-Werror", "src", "-o", "strict"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_TRUE(folder.err.ends_with("\n1 file compiled, 2 failed\n")) << folder.err;
  EXPECT_FALSE(fs::exists(dir.path() / "strict/a.sqf"));
  EXPECT_TRUE(fs::exists(dir.path() / "strict/b.sqf"));
  folder = orvtest::runOrvc(dir, {"--check", "src", "-o", "checked"});
  EXPECT_EQ(folder.status, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "checked"));
}

TEST(WarningOptions, AnUnknownWarningIsAUsageError) {
  for (std::string option : {"-Wno-joined", "-Werror=nothing", "-Wfoo"}) {
    orvtest::RunResult result = check("x = 1;\n", {option});
    EXPECT_EQ(result.status, 2) << option;
    EXPECT_NE(result.err.find("unknown warning"), std::string::npos) << result.err;
  }
}

}  // namespace
