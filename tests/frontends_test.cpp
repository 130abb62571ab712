// What orv and orvc share, each behaviour in one table run against every front end: how deep
// bodies may nest, an unwritable standard output, and a folder where the source should be. Every
// front end finds the source as in/test.orv, so the reports name the same path: orv in its working
// folder, orvc given the file, orvc on standard input, and orvc compiling in/ into out/ on two
// workers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "orv/parser.h"
#include "support/machine.h"
#include "support/run.h"
#include "support/text.h"

namespace {

namespace fs = std::filesystem;
using orvtest::repeat;

enum class FrontEnd { kOrv, kOrvcFile, kOrvcStdin, kOrvcFolder };
const FrontEnd kFrontEnds[] = {FrontEnd::kOrv, FrontEnd::kOrvcFile, FrontEnd::kOrvcStdin,
                               FrontEnd::kOrvcFolder};

std::string nameOf(FrontEnd frontEnd) {
  switch (frontEnd) {
    case FrontEnd::kOrv:
      return "orv";
    case FrontEnd::kOrvcFile:
      return "orvc_file";
    case FrontEnd::kOrvcStdin:
      return "orvc_stdin";
    case FrontEnd::kOrvcFolder:
      return "orvc_folder";
  }
  return "?";
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> written = {};  // the files below orvc's output folder
};

struct PerFrontEnd {
  Outcome orv, orvcFile, orvcStdin, orvcFolder;

  const Outcome& of(FrontEnd frontEnd) const {
    switch (frontEnd) {
      case FrontEnd::kOrv:
        return orv;
      case FrontEnd::kOrvcFile:
        return orvcFile;
      case FrontEnd::kOrvcStdin:
        return orvcStdin;
      case FrontEnd::kOrvcFolder:
        break;
    }
    return orvcFolder;
  }
};

enum class Stdout { kPipe, kFull, kClosed };

struct Situation {
  std::string name;
  std::optional<std::string> source;  // none: a folder stands at in/test.orv
  Stdout standardOutput;
  PerFrontEnd expected;
};

const std::string kPath = "in/test.orv";

std::string onStdin(std::string report) {
  for (size_t at = report.find(kPath); at != std::string::npos; at = report.find(kPath, at)) {
    report.replace(at, kPath.size(), "<stdin>");
  }
  return report;
}

// How each front end ends on a source that translates into `sqf`, the text without orvc's final
// line feed; `listings` is what orv writes before its OUTPUT section.
PerFrontEnd translates(const std::string& listings, const std::string& sqf) {
  return {.orv = {0, listings + "OUTPUT:\n" + sqf + "\n", ""},
          .orvcFile = {0, sqf + "\n", ""},
          .orvcStdin = {0, sqf + "\n", ""},
          .orvcFolder = {0, "", "1 file compiled, 0 failed\n", {{"test.sqf", sqf + "\n"}}}};
}

// How each front end ends on a source that fails with `message`, reported as `report` for
// in/test.orv.
PerFrontEnd fails(const std::string& listings, const std::string& message,
                  const std::string& report) {
  return {.orv = {2, listings, "panic: " + message + "\n" + report},
          .orvcFile = {1, "", report},
          .orvcStdin = {1, "", onStdin(report)},
          .orvcFolder = {1, "", report + "0 files compiled, 1 failed\n"}};
}

Outcome run(FrontEnd frontEnd, const Situation& situation) {
  orvtest::ScratchDir dir;
  if (situation.source) {
    dir.write(kPath, *situation.source);
  } else {
    fs::create_directories(dir.path() / kPath);
  }
  orvtest::RunOptions options;
  options.workdir = dir.path();
  options.stdoutPath = situation.standardOutput == Stdout::kFull ? "/dev/full" : "";
  options.closeOutput = situation.standardOutput == Stdout::kClosed;
  orvtest::RunResult result;
  // orvc writes orv's own SQF under --literal, and orv's own reports under -w; that is the text the
  // front ends share.
  switch (frontEnd) {
    case FrontEnd::kOrv:
      result = orvtest::run(ORV_BINARY, options);
      break;
    case FrontEnd::kOrvcFile:
      result = orvtest::runOrvc(dir, {"--literal", "-w", kPath}, options);
      break;
    case FrontEnd::kOrvcStdin:
      options.stdinPath = (dir.path() / kPath).string();
      result = orvtest::runOrvc(dir, {"--literal", "-w", "-"}, options);
      break;
    case FrontEnd::kOrvcFolder:
      result = orvtest::runOrvc(dir, {"--literal", "-w", "in", "-o", "out", "-j", "2"}, options);
      break;
  }
  return {result.status, result.out, result.err, orvtest::filesBelow(dir.path() / "out")};
}

void expectOutcome(const Outcome& actual, const Outcome& expected) {
  EXPECT_EQ(actual.status, expected.status);
  EXPECT_TRUE(orvtest::sameText(actual.out, expected.out)) << "standard output";
  EXPECT_TRUE(orvtest::sameText(actual.err, expected.err)) << "standard error";
  ASSERT_EQ(actual.written.size(), expected.written.size()) << "files written";
  for (const auto& [path, text] : expected.written) {
    auto found = actual.written.find(path);
    ASSERT_NE(found, actual.written.end()) << path << " was not written";
    EXPECT_TRUE(orvtest::sameText(found->second, text)) << path;
  }
}

void PrintTo(FrontEnd frontEnd, std::ostream* os) {
  *os << nameOf(frontEnd);
}

// ---- How deep bodies may nest ------------------------------------------------------------------

// One kind of body, one level per line: `open` holds the tokens of a level's line and `close`
// those of its closing line; `opener` is the position in `open` of the token that opens the
// body. Each level writes `before` and `after` around the level inside it; the innermost body
// holds "x = 1;".
struct Nesting {
  const char* name;
  std::vector<std::string> open, close;
  size_t opener;
  std::string before, after;
};

const Nesting kNestings[] = {
    {"if", {"if", "a", "{"}, {"}"}, 2, "if (a) then {\n", "};\n"},
    // The empty then-body beside each else-body is as deep, and is the first to fail.
    {"else", {"if", "a", "{", "}", "else", "{"}, {"}"}, 2, "if (a) then {\n} else {\n", "};\n"},
    {"while", {"while", "a", "{"}, {"}"}, 2, "while {a} do {\n", "};\n"},
    {"for",
     {"for", "var", "i", "=", "0", ";", "i", "<", "n", ";", "i", "=", "i+1", ";", "{"},
     {"}"},
     14,
     "for [{i=0}, {i<n}, {i=i+1}] do {\n",
     "};\n"},
    {"each", {"each", "list", "{"}, {"}"}, 2, "{\n", "} forEach (list);\n"},
    {"case",
     {"switch", "a", "{", "case", "1", ":"},
     {"}"},
     5,
     "switch (a) do {\ncase 1:\n{\n",
     "};\n};\n"},
    {"default",
     {"switch", "a", "{", "default", ":"},
     {"}"},
     4,
     "switch (a) do {\ndefault:\n{\n",
     "};\n};\n"},
    {"func", {"func", "f", "(", ")", "{"}, {"}"}, 4, "f = {\n", "};\n"},
};

std::string joined(const std::vector<std::string>& tokens) {
  std::string line;
  for (const std::string& token : tokens) line += (line.empty() ? "" : " ") + token;
  return line;
}

// `kind` nested `depth` deep, with how each front end ends on it.
Situation nested(const Nesting& kind, size_t depth) {
  const std::string openLine = joined(kind.open), closeLine = joined(kind.close);
  Situation situation{std::string(kind.name) + " " + std::to_string(depth), "", Stdout::kPipe, {}};
  std::string& source = *situation.source;
  std::vector<std::string> tokens;
  for (size_t i = 0; i < depth; ++i) {
    source += openLine + "\n";
    tokens.insert(tokens.end(), kind.open.begin(), kind.open.end());
  }
  source += "x = 1 ;\n";
  tokens.insert(tokens.end(), {"x", "=", "1", ";"});
  for (size_t i = 0; i < depth; ++i) {
    source += closeLine + "\n";
    tokens.insert(tokens.end(), kind.close.begin(), kind.close.end());
  }
  const std::string listings = orvtest::listings(source, tokens);
  if (depth <= orv::kMaxNesting) {
    situation.expected =
        translates(listings, repeat(kind.before, depth) + "x = 1;\n" + repeat(kind.after, depth));
    return situation;
  }
  // The opener of the level one too deep, on that level's line.
  size_t column = 1;
  for (size_t i = 0; i < kind.opener; ++i) column += kind.open[i].size() + 1;
  const std::string at =
      kPath + ":" + std::to_string(orv::kMaxNesting + 1) + ":" + std::to_string(column) + ": ";
  situation.expected = fails(
      listings, "Nesting too deep",
      at + "error: Nesting too deep\n" + openLine + "\n" + std::string(column - 1, ' ') + "^\n" +
          at + "note: the body opened here would be nested 10001 deep; the limit " + "is 10000\n");
  return situation;
}

struct NestingRow {
  const Nesting* kind;
  size_t depth;
};

void PrintTo(const NestingRow& row, std::ostream* os) {
  *os << row.kind->name << " " << row.depth;
}

std::vector<NestingRow> nestingRows() {
  std::vector<NestingRow> rows;
  for (const Nesting& kind : kNestings) {
    rows.push_back({&kind, orv::kMaxNesting});
    rows.push_back({&kind, orv::kMaxNesting + 1});
  }
  return rows;
}

class NestingLimit : public testing::TestWithParam<std::tuple<NestingRow, FrontEnd>> {};

TEST_P(NestingLimit, TheDeepestNestingTranslatesAndOneLevelMoreFails) {
  const auto& [row, frontEnd] = GetParam();
  Situation situation = nested(*row.kind, row.depth);
  expectOutcome(run(frontEnd, situation), situation.expected.of(frontEnd));
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, NestingLimit,
                         testing::Combine(testing::ValuesIn(nestingRows()),
                                          testing::ValuesIn(kFrontEnds)),
                         [](const testing::TestParamInfo<NestingLimit::ParamType>& info) {
                           const NestingRow& row = std::get<0>(info.param);
                           return orvtest::testName(std::string(row.kind->name) + "_" +
                                                    std::to_string(row.depth) + "_" +
                                                    nameOf(std::get<1>(info.param)));
                         });

// ---- Standard output that cannot be written, and a folder as the source ------------------------

const std::string kCutOffReport =
    "in/test.orv:1:4: error: No more tokens\n"
    "x = 1\n"
    "   ^\n"
    "in/test.orv:1:5: note: this text was dropped: no delimiter ends it\n"
    "x = 1\n"
    "    ^\n";
const std::string kEmptyReport =
    "in/test.orv: error: No tokens provided\n"
    "in/test.orv: note: the file is empty\n";

// orv's listings come first and their write fails whatever the source; orvc writes standard
// output only with a translation, and a folder run never.
std::vector<Situation> streamSituations() {
  const std::string full = "No space left on device\n", closed = "Bad file descriptor\n";
  const std::string orvCannot = "panic: Cannot write standard output: ";
  const std::string orvcCannot = "orvc: cannot write standard output: ";
  const Outcome folderTranslates = {
      0, "", "1 file compiled, 0 failed\n", {{"test.sqf", "x = 1;\n\n"}}};
  const Outcome folderFails = {1, "", kCutOffReport + "0 files compiled, 1 failed\n"};
  const Outcome nothingToCompile = {0, "", "0 files compiled, 0 failed\n"};
  return {
      {"standard output full, the source translates",
       "var x = 1;",
       Stdout::kFull,
       {.orv = {2, "", orvCannot + full},
        .orvcFile = {2, "", orvcCannot + full},
        .orvcStdin = {2, "", orvcCannot + full},
        .orvcFolder = folderTranslates}},
      {"standard output full, the source fails",
       "x = 1",
       Stdout::kFull,
       {.orv = {2, "", orvCannot + full},
        .orvcFile = {1, "", kCutOffReport},
        .orvcStdin = {1, "", onStdin(kCutOffReport)},
        .orvcFolder = folderFails}},
      {"standard output full, the source empty",
       "",
       Stdout::kFull,
       {.orv = {2, "", orvCannot + full},
        .orvcFile = {1, "", kEmptyReport},
        .orvcStdin = {1, "", onStdin(kEmptyReport)},
        .orvcFolder = {1, "", kEmptyReport + "0 files compiled, 1 failed\n"}}},
      {"standard output closed, the source translates",
       "var x = 1;",
       Stdout::kClosed,
       {.orv = {2, "", orvCannot + closed},
        .orvcFile = {2, "", orvcCannot + closed},
        .orvcStdin = {2, "", orvcCannot + closed},
        .orvcFolder = folderTranslates}},
      {"standard output closed, the source fails",
       "x = 1",
       Stdout::kClosed,
       {.orv = {2, "", orvCannot + closed},
        .orvcFile = {1, "", kCutOffReport},
        .orvcStdin = {1, "", onStdin(kCutOffReport)},
        .orvcFolder = folderFails}},
      // orvc takes a folder named as its input for a source folder, and recurses into subfolders
      // whatever their name; it cannot read one on standard input.
      {"a folder where the source should be",
       std::nullopt,
       Stdout::kPipe,
       {.orv = {2, "CODE:\n\nTOKENS:\n",
                "panic: No tokens provided\n"
                "in/test.orv: error: No tokens provided\n"
                "in/test.orv: note: the file could not be read: Is a directory\n"},
        .orvcFile = nothingToCompile,
        .orvcStdin = {2, "", "orvc: cannot read standard input: Is a directory\n"},
        .orvcFolder = nothingToCompile}},
  };
}

class Streams : public testing::TestWithParam<std::tuple<size_t, FrontEnd>> {};

TEST_P(Streams, EndAsTheirFrontEndSays) {
  const auto& [index, frontEnd] = GetParam();
  const Situation situation = streamSituations()[index];
  if (situation.standardOutput == Stdout::kFull) {
    ORVTEST_SKIP_WITHOUT(orvtest::Feature::kFullDevice);
  }
  expectOutcome(run(frontEnd, situation), situation.expected.of(frontEnd));
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, Streams,
                         testing::Combine(testing::Range<size_t>(0, streamSituations().size()),
                                          testing::ValuesIn(kFrontEnds)),
                         [](const testing::TestParamInfo<Streams::ParamType>& info) {
                           return orvtest::testName(
                               streamSituations()[std::get<0>(info.param)].name + " " +
                               nameOf(std::get<1>(info.param)));
                         });

}  // namespace
