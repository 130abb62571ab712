// orvc as a user runs it: files, standard input and folders in, SQF out, failure reports and exit
// statuses. The SQF is held to what orv itself prints in its OUTPUT section for the same source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/machine.h"
#include "support/run.h"
#include "support/text.h"

namespace {

namespace fs = std::filesystem;

using orvtest::firstLine;

// orvc --literal -w, whose SQF and reports are orv's own; the engine SQF of plain orvc and the
// warnings have suites of their own.
orvtest::RunResult runLiteral(const orvtest::ScratchDir& dir, std::vector<std::string> args,
                              orvtest::RunOptions options = {}) {
  args.insert(args.begin(), {"--literal", "-w"});
  return orvtest::runOrvc(dir, std::move(args), std::move(options));
}

using orvtest::orvOutput;

// orv's listings (everything before the OUTPUT section) and its report after the panic line.
struct OrvRun {
  std::string listings;
  std::string report;
};
OrvRun orvRun(const std::string& source) {
  orvtest::ScratchDir dir;
  orvtest::RunResult result = orvtest::runOrv(dir, source);
  size_t at = result.out.find("OUTPUT:\n");
  size_t panicEnd = result.err.find('\n');
  return {result.out.substr(0, at),
          panicEnd == std::string::npos ? "" : result.err.substr(panicEnd + 1)};
}

// The report orv gives for `source`, with the path it names replaced by `path`.
std::string orvReport(const std::string& source, const std::string& path) {
  std::string report = orvRun(source).report;
  const std::string orvPath = "in/test.orv";
  for (size_t at = report.find(orvPath); at != std::string::npos;
       at = report.find(orvPath, at + path.size())) {
    report.replace(at, orvPath.size(), path);
  }
  return report;
}

const std::string kGood = "var x = 1;\nif x { hint(\"it is\none\"); } else { f(x); }\n";
const std::string kOtherGood = "func twice(a) { return a * 2; }\n";
const std::string kBad = "var x = 1;\nf(a)(b);\n";

TEST(Orvc, WritesWhatOrvWritesInItsOutputSection) {
  const std::string sources[] = {
      kGood,
      kOtherGood,
      "s = \"\xE9 and \xC3\xA9\";",  // bytes from 0x80 are converted as orv converts them
      "var a = 1;\r\nvar b = 2;\r\n",
      "switch a { case 1: x = 1; default: sqf: hint(\"{\"); sqf }",
      "/* only a comment */ each list { $setDamage(_x)(1); }",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    orvtest::ScratchDir dir;
    dir.write("in.orv", source);
    orvtest::RunResult result = runLiteral(dir, {"in.orv"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, orvOutput(source));
  }
}

TEST(Orvc, ReadsAFileOrStandardInputAndWritesStandardOutputOrAFile) {
  struct Way {
    std::string name;
    std::vector<std::string> args;
    bool sourceOnStdin;
    std::string outputFile;  // empty: the SQF is on standard output
  };
  const Way ways[] = {
      {"file to standard output", {"src/init.orv"}, false, ""},
      {"file to a file", {"src/init.orv", "-o", "out/init.sqf"}, false, "out/init.sqf"},
      {"-o before the input, joined to its path",
       {"-oinit.sqf", "src/init.orv"},
       false,
       "init.sqf"},
      {"'-' reads standard input", {"-"}, true, ""},
      {"no input reads standard input when it is no terminal", {}, true, ""},
      {"standard input to a file", {"-", "-o", "init.sqf"}, true, "init.sqf"},
      {"an input after '--' may start with a dash", {"--", "-init.orv"}, false, ""},
  };
  const std::string expected = orvOutput(kGood);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    orvtest::ScratchDir dir;
    dir.write("src/init.orv", kGood);
    dir.write("-init.orv", kGood);
    fs::create_directories(dir.path() / "out");
    orvtest::RunOptions options;
    if (way.sourceOnStdin) options.input = kGood;
    orvtest::RunResult result = runLiteral(dir, way.args, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    if (way.outputFile.empty()) {
      EXPECT_EQ(result.out, expected);
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(orvtest::readFile(dir.path() / way.outputFile), expected);
    }
  }
}

TEST(Orvc, ReportsAFailureWithTheRealPathAndNoPanicLine) {
  const std::string sources[] = {kBad, "", "x = 1", "if a { } }", "   // nothing\n"};
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    orvtest::ScratchDir dir;
    dir.write("scripts/init.orv", source);
    orvtest::RunResult result = runLiteral(dir, {"scripts/init.orv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, orvReport(source, "scripts/init.orv"));
    EXPECT_EQ(result.err.find("panic"), std::string::npos);
  }
  // The report's first line, in full, for one case.
  orvtest::ScratchDir dir;
  dir.write("scripts/init.orv", kBad);
  EXPECT_EQ(firstLine(runLiteral(dir, {"scripts/init.orv"}).err),
            "scripts/init.orv:2:5: error: Parse error, expected ';' but was '('");
  orvtest::RunOptions fromStdin;
  fromStdin.input = kBad;
  EXPECT_EQ(firstLine(runLiteral(dir, {"-"}, fromStdin).err),
            "<stdin>:2:5: error: Parse error, expected ';' but was '('");
}

TEST(Orvc, CompilesAFolderAndGoesOnPastFailures) {
  orvtest::ScratchDir dir;
  dir.write("scripts/init.orv", kGood);
  dir.write("scripts/ai/patrol.orv", kOtherGood);
  dir.write("scripts/ai/broken.orv", kBad);
  dir.write("scripts/deep/er/still.orv", kGood);
  dir.write("scripts/notes.txt", "not a source");
  dir.write("scripts/init.orv.bak", kBad);
  // A link to a file is a source; a link to a folder is not followed, and neither a hidden file
  // named ".orv" nor a dangling link is a source; a folder is searched whatever its name.
  fs::create_symlink("init.orv", dir.path() / "scripts/linked.orv");
  fs::create_directory_symlink("ai", dir.path() / "scripts/alias");
  fs::create_symlink("missing.orv", dir.path() / "scripts/dangling.orv");
  dir.write("scripts/.orv", kBad);
  dir.write("scripts/dir.orv/inner.orv", kOtherGood);
  orvtest::RunResult result = runLiteral(dir, {"scripts", "-o", "build/sqf"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, orvReport(kBad, "scripts/ai/broken.orv") + "5 files compiled, 1 failed\n");
  std::map<std::string, std::string> expected = {
      {"init.sqf", orvOutput(kGood)},
      {"linked.sqf", orvOutput(kGood)},
      {"ai/patrol.sqf", orvOutput(kOtherGood)},
      {"deep/er/still.sqf", orvOutput(kGood)},
      {"dir.orv/inner.sqf", orvOutput(kOtherGood)},
  };
  EXPECT_EQ(orvtest::filesBelow(dir.path() / "build/sqf"), expected);
}

TEST(Orvc, CompilesAFolderNextToItsSourcesWithoutO) {
  orvtest::ScratchDir dir;
  dir.write("scripts/init.orv", kGood);
  dir.write("scripts/ai/patrol.orv", kOtherGood);
  orvtest::RunResult result = runLiteral(dir, {"scripts"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "2 files compiled, 0 failed\n");
  std::map<std::string, std::string> expected = {
      {"init.orv", kGood},
      {"init.sqf", orvOutput(kGood)},
      {"ai/patrol.orv", kOtherGood},
      {"ai/patrol.sqf", orvOutput(kOtherGood)},
  };
  EXPECT_EQ(orvtest::filesBelow(dir.path() / "scripts"), expected);
}

// Many files on many workers: the same files and the same messages, in the same order, as one
// worker gives. Every tenth source fails; the first to fail is much the largest, so that the
// others finish before it.
TEST(Orvc, AFolderOnManyWorkersMatchesOneWorker) {
  orvtest::ScratchDir dir;
  for (int i = 0; i < 60; ++i) {
    std::string body;
    for (int k = 0, statements = i == 13 ? 200000 : i + 1; k < statements; ++k)
      body += "if a" + std::to_string(k) + " { x = " + std::to_string(k) + "; }\n";
    dir.write("src/" + std::to_string(i % 6) + "/file" + std::to_string(i) + ".orv",
              i % 10 == 3 ? body + "f(a)(b);\n" : body);
  }
  orvtest::RunResult one = runLiteral(dir, {"src", "-o", "one", "-j", "1"});
  orvtest::RunResult many = runLiteral(dir, {"src", "-o", "many", "-j8"});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(many.status, 1);
  EXPECT_EQ(firstLine(one.err),
            "src/1/file13.orv:200001:5: error: Parse error, expected ';' but was '('");
  EXPECT_EQ(many.err, one.err);
  std::map<std::string, std::string> files = orvtest::filesBelow(dir.path() / "one");
  for (int i = 0; i < 60; ++i) {
    std::string name = std::to_string(i % 6) + "/file" + std::to_string(i) + ".sqf";
    EXPECT_EQ(files.count(name), i % 10 == 3 ? 0u : 1u) << name;
  }
  EXPECT_EQ(files["2/file2.sqf"],
            orvOutput("if a0 { x = 0; }\nif a1 { x = 1; }\nif a2 { x = 2; }\n"));
  EXPECT_EQ(orvtest::filesBelow(dir.path() / "many"), files);
}

// A failing run leaves the previous good output as it was, and no temporary file beside it.
TEST(Orvc, AFailingRunKeepsThePreviousOutput) {
  orvtest::ScratchDir dir;
  dir.write("one/init.orv", kGood);
  ASSERT_EQ(runLiteral(dir, {"one/init.orv", "-o", "init.sqf"}).status, 0);
  dir.write("tree/init.orv", kGood);
  ASSERT_EQ(runLiteral(dir, {"tree", "-o", "out"}).status, 0);
  const std::map<std::string, std::string> before = orvtest::filesBelow(dir.path());

  dir.write("one/init.orv", kBad);
  dir.write("tree/init.orv", kBad);
  EXPECT_EQ(runLiteral(dir, {"one/init.orv", "-o", "init.sqf"}).status, 1);
  EXPECT_EQ(runLiteral(dir, {"tree", "-o", "out"}).status, 1);
  std::map<std::string, std::string> after = orvtest::filesBelow(dir.path());
  EXPECT_EQ(after["init.sqf"], orvOutput(kGood));
  EXPECT_EQ(after["out/init.sqf"], orvOutput(kGood));
  after["one/init.orv"] = after["tree/init.orv"] = kGood;
  EXPECT_EQ(after, before);  // nothing else appeared
}

using Clock = std::chrono::steady_clock;

// Whether `fd` becomes readable before `deadline`.
bool readableBefore(int fd, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{fd, POLLIN, 0};
    int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// A descriptor that writes into the FIFO `path` once a reader has opened it, before `deadline`;
// -1 if none has by then.
int writerOnceRead(const fs::path& path, Clock::time_point deadline) {
  for (;;) {
    // Without a reader, a non-blocking open for writing fails with ENXIO.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENXIO || Clock::now() > deadline) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Whether a file whose name starts with `prefix` is created in the folder that `watch` (an
// inotify descriptor) watches, before `deadline`.
bool createdBefore(int watch, std::string_view prefix, Clock::time_point deadline) {
  alignas(inotify_event) char events[4096];
  while (readableBefore(watch, deadline)) {
    ssize_t got = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && std::string_view(event->name).starts_with(prefix)) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

// A run ended by SIGINT, SIGTERM or SIGHUP while it writes leaves the .sqf files it completed and
// nothing else: no partial file, no temporary file. The sources are parameter lists, whose SQF is
// ten times their size. One more input, stuck.orv, is a FIFO that this test writes half a source
// into and never closes, so that the worker reading it waits and the run cannot end by itself. In
// every other round the outputs exist from an earlier run and are replaced through temporary
// files; otherwise they are new files. The signal is sent once the FIFO is being read and another
// worker has made a temporary file (or, for new files, completed one); the test waits for both,
// each with a deadline.
TEST(Orvc, AnInterruptedRunLeavesOnlyCompleteFiles) {
  ORVTEST_SKIP_WITHOUT(orvtest::Feature::kInotify);
  orvtest::ScratchDir dir;
  std::string big = "func f(";
  for (int i = 0; big.size() < 100000; ++i) big += "a" + std::to_string(i) + ",";
  big += "z) { }";
  const int files = 40;
  for (int i = 0; i < files; ++i) {
    dir.write("src/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".orv", big);
  }
  const std::string expected = orvtest::orvcOutput(big);
  const fs::path out = dir.path() / "out";
  const fs::path stuck = dir.path() / "stuck.orv";
  ASSERT_EQ(::mkfifo(stuck.c_str(), 0644), 0) << std::strerror(errno);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int round = 0; round < 9; ++round) {
    const int signal = signals[round % 3];
    SCOPED_TRACE("round " + std::to_string(round) + ", signal " + std::to_string(signal));
    fs::remove_all(out);
    fs::create_directories(out);
    const bool replacing = round % 2 == 0;
    const std::string earlier = "an earlier output";
    for (int i = 0; replacing && i < files; ++i)
      dir.write("out/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".sqf", earlier);
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0) << std::strerror(errno);

    orvtest::RunOptions options;
    // Under -w: the parameters are global names, each worth a warning.
    options.args = {"-w", "stuck.orv", "src", "-o", "out", "-j", "4"};
    options.workdir = dir.path();
    orvtest::Started orvc(ORVC_BINARY, options);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    int writer = writerOnceRead(stuck, deadline);
    bool reading = writer >= 0 && ::write(writer, big.data(), big.size() / 2) > 0;
    bool temporary = reading && createdBefore(watch, replacing ? "." : "f", deadline);
    ::kill(orvc.pid(), signal);
    orvtest::RunResult result = orvc.finish();
    ::close(watch);
    if (writer >= 0) ::close(writer);
    ASSERT_TRUE(reading) << "nobody read " << stuck;
    ASSERT_TRUE(temporary) << "no temporary file was made in " << out;

    EXPECT_EQ(result.status, 128 + signal);
    EXPECT_TRUE(fs::is_fifo(stuck));
    EXPECT_FALSE(fs::exists(out / "stuck.sqf"));
    for (const auto& [name, text] : orvtest::filesBelow(out)) {
      EXPECT_TRUE(name.ends_with(".sqf") && name[0] != '.') << name;
      EXPECT_TRUE(orvtest::sameText(text, expected) || (replacing && text == earlier)) << name;
    }
  }
}

TEST(Orvc, IndentOnlyAddsBlanksAtTheStartOfTheTranslatorsLines) {
  const std::string source =
      "func f(a) { if a { hint(\"one\n    two {\"); } else { while b { sqf: x = { sqf } } }";
  orvtest::ScratchDir dir;
  dir.write("f.orv", source);
  orvtest::RunResult plain = runLiteral(dir, {"f.orv"});
  orvtest::RunResult indented = runLiteral(dir, {"--indent", "f.orv"});
  EXPECT_EQ(indented.status, 0);
  EXPECT_EQ(indented.out,
            "f = {\n"
            "    a = _this select 0;\n"
            "    if (a) then {\n"
            "        [\"one\n"
            "    two {\"] call hint;\n"
            "    } else {\n"
            "        while {b} do {\n"
            "            x={\n"
            "        };\n"
            "    };\n"
            "};\n\n");
  // Taking the blanks off the start of every line but the string's second one gives the plain
  // output back.
  const size_t stringLine = 4;
  std::string stripped;
  size_t line = 0;
  bool lineStart = true;
  for (char c : indented.out) {
    if (lineStart && c == ' ' && line != stringLine) continue;
    lineStart = c == '\n';
    if (lineStart) ++line;
    stripped.push_back(c);
  }
  EXPECT_EQ(stripped, plain.out);
  // The folder mode indents too.
  dir.write("tree/f.orv", source);
  EXPECT_EQ(runLiteral(dir, {"--indent", "tree", "-o", "out"}).status, 0);
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/f.sqf"), indented.out);
}

TEST(Orvc, ListingsGoToStandardErrorAsOrvPrintsThem) {
  for (const std::string& source : {kGood, kBad}) {
    SCOPED_TRACE(source);
    orvtest::ScratchDir dir;
    dir.write("in.orv", source);
    orvtest::RunResult result = runLiteral(dir, {"in.orv", "--listings"});
    OrvRun orv = orvRun(source);
    bool good = source == kGood;
    EXPECT_EQ(result.status, good ? 0 : 1);
    EXPECT_EQ(result.out, good ? orvOutput(source) : "");
    EXPECT_EQ(result.err, orv.listings + (good ? "" : orvReport(source, "in.orv")));
  }
  // In a folder each file's listings are headed by its path.
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", kGood);
  dir.write("src/b.orv", kOtherGood);
  orvtest::RunResult result = runLiteral(dir, {"src", "-o", "out", "--listings"});
  EXPECT_EQ(result.err, "==> src/a.orv <==\n" + orvRun(kGood).listings + "==> src/b.orv <==\n" +
                            orvRun(kOtherGood).listings + "2 files compiled, 0 failed\n");
}

struct StatusCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string errLine;       // the first line of standard error
  bool closedInput = false;  // no standard input at all
  std::optional<orvtest::Feature> needs = std::nullopt;
};

const StatusCase kStatusCases[] = {
    {"translated", {"good.orv"}, 0, ""},
    {"translation failed",
     {"bad.orv"},
     1,
     "bad.orv:2:5: error: Parse error, expected ';' but was '('"},
    {"unknown option",
     {"--frob", "good.orv"},
     2,
     "orvc: unknown option '--frob'; try 'orvc --help'"},
    {"unknown short option", {"-x"}, 2, "orvc: unknown option '-x'; try 'orvc --help'"},
    {"-o without a path",
     {"good.orv", "-o"},
     2,
     "orvc: option '-o' needs a value; try 'orvc --help'"},
    {"-o twice",
     {"good.orv", "-o", "a.sqf", "-o", "b.sqf"},
     2,
     "orvc: option '-o' given twice; try 'orvc --help'"},
    {"-j not a number",
     {"good.orv", "-j", "many"},
     2,
     "orvc: option '-j' needs a whole number from 1, not 'many'; try 'orvc --help'"},
    {"-j 0",
     {"good.orv", "-j0"},
     2,
     "orvc: option '-j' needs a whole number from 1, not '0'; try 'orvc --help'"},
    {"standard input among several inputs",
     {"good.orv", "-"},
     2,
     "orvc: standard input ('-') cannot be one of several inputs; try 'orvc --help'"},
    {"missing input",
     {"missing.orv"},
     2,
     "orvc: cannot read 'missing.orv': No such file or directory"},
    {"standard input closed", {}, 2, "orvc: cannot read standard input: Bad file descriptor", true},
    {"output under a regular file",
     {"good.orv", "-o", "good.orv/out.sqf"},
     2,
     "orvc: cannot write 'good.orv/out.sqf': Not a directory"},
    {"output onto a folder",
     {"good.orv", "-o", "folder"},
     2,
     "orvc: cannot write 'folder': Is a directory"},
    {"output to a full device",
     {"good.orv", "-o", "/dev/full"},
     2,
     "orvc: cannot write '/dev/full': No space left on device",
     false,
     orvtest::Feature::kFullDevice},
    {"output folder under a regular file",
     {"folder", "-o", "good.orv/out"},
     2,
     "orvc: cannot write 'good.orv/out': Not a directory"},
    {"output folder where no folder can be made",
     {"folder", "-o", "/proc/orvc-test"},
     2,
     "orvc: cannot write '/proc/orvc-test': No such file or directory",
     false,
     orvtest::Feature::kProcFilesystem},
};

class ExitStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatus, AndTheFirstLineOfStandardError) {
  const StatusCase& c = GetParam();
  if (c.needs) {
    ORVTEST_SKIP_WITHOUT(*c.needs);
  }
  orvtest::ScratchDir dir;
  dir.write("good.orv", kGood);
  dir.write("bad.orv", kBad);
  dir.write("folder/a.orv", kGood);
  orvtest::RunOptions options;
  options.closeInput = c.closedInput;
  orvtest::RunResult result = runLiteral(dir, c.args, options);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(firstLine(result.err), c.errLine);
}

INSTANTIATE_TEST_SUITE_P(Orvc, ExitStatus, testing::ValuesIn(kStatusCases),
                         [](const testing::TestParamInfo<StatusCase>& info) {
                           return orvtest::testName(info.param.name);
                         });

// With no input named and a terminal on standard input there is nothing to read: a usage error.
TEST(Orvc, NoInputFromATerminalIsAUsageError) {
  ORVTEST_SKIP_WITHOUT(orvtest::Feature::kPseudoTerminal);
  // The terminal stays open meanwhile: a run that wrongly reads it would block until the deadline.
  int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  orvtest::ScratchDir dir;
  orvtest::RunOptions options;
  options.stdinPath = ::ptsname(terminal);
  options.deadline = std::chrono::seconds(30);
  orvtest::RunResult result = runLiteral(dir, {}, options);
  ::close(terminal);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "orvc: no input file; try 'orvc --help'\n");
}

// A folder whose outputs cannot all be written: the others still are, and the status is 2.
TEST(Orvc, AnUnwritableOutputInAFolderIsReportedAndTheRestWritten) {
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", kGood);
  dir.write("src/b/c.orv", kGood);
  dir.write("src/d.orv", kBad);
  dir.write("out/b", "a regular file where a folder should be");
  orvtest::RunResult result = runLiteral(dir, {"src", "-o", "out"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, orvReport(kBad, "src/d.orv") +
                            "orvc: cannot write 'out/b/c.sqf': Not a directory\n"
                            "1 file compiled, 2 failed\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/a.sqf"), orvOutput(kGood));
}

TEST(Orvc, HelpAndVersion) {
  orvtest::ScratchDir dir;
  orvtest::RunResult help = runLiteral(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: orvc ")) << help.out;
  EXPECT_NE(help.out.find("\n  orvc scripts/init.orv -o build/init.sqf\n"), std::string::npos);
  for (const char* option : {"-o PATH", "-j N", "--indent", "--listings", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  orvtest::RunResult version = runLiteral(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("orvc ") && version.out.ends_with("\n") &&
              version.out.find_first_of("0123456789") == 5)
      << version.out;
}

}  // namespace
