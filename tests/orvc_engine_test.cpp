// orvc's two translations as a user meets them: engine SQF by default, literal SQF with
// --literal, the same failure reports in both, and a source without tokens that gives an empty
// .sqf and a warning instead of failing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;

using orvtest::runOrvc;

const std::string kSource =
    "func pick(_v) { switch _v { case 1: case 2: return \"low\"; default: } return $str()(_v); }\n";

TEST(OrvcEngine, WritesEngineSqfByDefaultAndLiteralSqfOnRequest) {
  orvtest::ScratchDir dir;
  dir.write("pick.orv", kSource);
  orvtest::RunResult engine = runOrvc(dir, {"-w", "pick.orv"});
  EXPECT_EQ(engine.status, 0);
  EXPECT_EQ(engine.err, "");
  EXPECT_EQ(engine.out,
            "pick = {\nparams [\"_v\"];\ncall {\nscopeName \"orv_return\";\nswitch (_v) do {\n"
            "case 1;\ncase 2:\n{\n(\"low\") breakOut \"orv_return\";\n};\ndefault {\n};\n};\n"
            "(str (_v));\n};\n};\n\n");
  orvtest::RunResult literal = runOrvc(dir, {"--literal", "-w", "pick.orv"});
  EXPECT_EQ(literal.status, 0);
  EXPECT_EQ(literal.out,
            "pick = {\n_v = _this select 0;\nswitch (_v) do {\ncase 1:\ncase 2:\n{\nreturn "
            "\"low\";\n};\ndefault:\n};\nreturn $str()(_v);\n};\n\n");
  // In a folder, and with --literal after the input.
  dir.write("src/pick.orv", kSource);
  EXPECT_EQ(runOrvc(dir, {"src", "-o", "engine"}).status, 0);
  EXPECT_EQ(runOrvc(dir, {"src", "-o", "literal", "--literal"}).status, 0);
  EXPECT_EQ(orvtest::readFile(dir.path() / "engine/pick.sqf"), engine.out);
  EXPECT_EQ(orvtest::readFile(dir.path() / "literal/pick.sqf"), literal.out);
  EXPECT_NE(runOrvc(dir, {"--help"}).out.find("\n  --literal "), std::string::npos);
}

TEST(OrvcEngine, AFailureIsReportedAlikeInBothModes) {
  orvtest::ScratchDir dir;
  dir.write("bad.orv", "func f() {\n  return $max(a)(b): c\n}\n");
  // Under -w: --literal would warn of the `return`.
  orvtest::RunResult engine = runOrvc(dir, {"-w", "bad.orv"});
  orvtest::RunResult literal = runOrvc(dir, {"--literal", "-w", "bad.orv"});
  EXPECT_EQ(engine.status, 1);
  EXPECT_EQ(engine.out, "");
  EXPECT_EQ(engine.err.substr(0, engine.err.find('\n')),
            "bad.orv:2:20: error: Parse error, expected ';' but was ':'");
  EXPECT_EQ(engine.err, literal.err);
}

TEST(OrvcEngine, ASourceWithoutTokensGivesAnEmptyFileAndAWarning) {
  orvtest::ScratchDir dir;
  dir.write("blank.orv", "  // nothing here yet\n");
  orvtest::RunResult file = runOrvc(dir, {"blank.orv", "-o", "blank.sqf"});
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.err, "blank.orv: warning: no tokens to translate; the SQF is empty [-Wempty]\n");
  EXPECT_TRUE(fs::exists(dir.path() / "blank.sqf"));
  EXPECT_EQ(orvtest::readFile(dir.path() / "blank.sqf"), "");

  // A placeholder does not fail a folder: its warning comes in the order of the files.
  dir.write("src/a.orv", "");
  dir.write("src/b.orv", "x = 1;");
  dir.write("src/c.orv", "/* later */");
  orvtest::RunResult folder = runOrvc(dir, {"src", "-o", "out", "-j", "3"});
  EXPECT_EQ(folder.status, 0);
  EXPECT_EQ(folder.err,
            "src/a.orv: warning: no tokens to translate; the SQF is empty [-Wempty]\n"
            "src/c.orv: warning: no tokens to translate; the SQF is empty [-Wempty]\n"
            "3 files compiled, 0 failed, 2 warnings\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/a.sqf"), "");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/b.sqf"), "x = 1;\n\n");

  // Literal SQF keeps the failure.
  orvtest::RunResult literal = runOrvc(dir, {"--literal", "blank.orv"});
  EXPECT_EQ(literal.status, 1);
  EXPECT_EQ(literal.out, "");
  EXPECT_EQ(literal.err.substr(0, literal.err.find('\n')), "blank.orv: error: No tokens provided");
}

}  // namespace
