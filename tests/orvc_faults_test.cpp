// orvc when things go wrong mid-build: a write that fails partway, the temporary files of a killed
// run, two runs that write one folder concurrently, standard descriptors closed or full, endless
// and huge inputs, memory that runs out, outputs that are no regular files, lists with NUL bytes,
// and text in reports that would steer the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/machine.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

using orvtest::runOrvcWithoutWarnings;

// orvc under a file-size limit of `blocks` (the shell's unit), as `ulimit -f` sets it.
orvtest::RunResult runOrvcWithFileLimit(const orvtest::ScratchDir& dir, int blocks,
                                        const std::string& args) {
  orvtest::RunOptions options;
  options.args = {"-c", "ulimit -f " + std::to_string(blocks) + " && exec \"$0\" -w " + args,
                  ORVC_BINARY};
  options.workdir = dir.path();
  return orvtest::run("/bin/sh", options);
}

using orvtest::orvOutput;

std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = orvtest::readFile(entry.path());
  }
  return files;
}

// The files below `root` whose names mark them as temporary files of orvc.
std::vector<std::string> temporaries(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().find(".orvc-") != std::string::npos)
      found.push_back(fs::relative(entry.path(), root).string());
  }
  return found;
}

// A function of `parameters` parameters: its SQF is about ten times the size of its source.
std::string bigSource(int parameters, const std::string& name) {
  std::string source = "func " + name + "(";
  for (int i = 0; i < parameters; ++i) source.append("a").append(std::to_string(i)).append(",");
  return source + "z) { }\n";
}

// Under `ulimit -f` a write past the limit fails with EFBIG (orvc ignores SIGXFSZ, which would
// otherwise end it). The file whose SQF is too big keeps its previous output, no temporary file is
// left, the reason is reported and the other files are still written.
TEST(OrvcFaults, AWriteThatFailsPartwayKeepsThePreviousOutput) {
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", "x = 1;");
  dir.write("src/big.orv", bigSource(20000, "f"));
  dir.write("src/z.orv", "y = 1;");
  dir.write("one.orv", bigSource(20000, "f"));
  ASSERT_EQ(runOrvcWithoutWarnings(dir, {"src", "-o", "out"}).status, 0);
  ASSERT_EQ(runOrvcWithoutWarnings(dir, {"one.orv", "-o", "one.sqf"}).status, 0);
  const std::string previousBig = orvtest::readFile(dir.path() / "out/big.sqf");
  ASSERT_GT(previousBig.size(), size_t{200000});

  dir.write("src/a.orv", "x = 2;");
  dir.write("src/big.orv", bigSource(20000, "g"));
  dir.write("src/z.orv", "y = 2;");
  dir.write("one.orv", bigSource(20000, "g"));
  // 64 blocks are 32 or 64 KiB, as the shell counts: far above the small outputs, far below the
  // big one.
  orvtest::RunResult folder = runOrvcWithFileLimit(dir, 64, "src -o out");
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err,
            "orvc: cannot write 'out/big.sqf': File too large\n2 files compiled, 1 failed\n");
  std::map<std::string, std::string> expected = {
      {"a.sqf", orvOutput("x = 2;")},
      {"big.sqf", previousBig},
      {"z.sqf", orvOutput("y = 2;")},
  };
  EXPECT_TRUE(tree(dir.path() / "out") == expected);

  orvtest::RunResult file = runOrvcWithFileLimit(dir, 64, "one.orv -o one.sqf");
  EXPECT_EQ(file.status, 2);
  EXPECT_EQ(file.err, "orvc: cannot write 'one.sqf': File too large\n");
  EXPECT_TRUE(orvtest::readFile(dir.path() / "one.sqf") == previousBig);
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

std::string hostName() {
  char buffer[HOST_NAME_MAX + 1] = {};
  EXPECT_EQ(::gethostname(buffer, sizeof buffer - 1), 0);
  std::string host = std::string(buffer).substr(0, std::string(buffer).find('.')).substr(0, 32);
  return host.empty() ? "localhost" : host;
}

// The id of a process that has ended.
pid_t endedProcess() {
  pid_t pid = ::fork();
  if (pid == 0) _exit(0);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return pid;
}

// A run killed by SIGKILL cannot remove its temporary files; the next run into the same folders
// recognises them by their names, and removes those whose process has ended. The outputs are
// already up to date: the folders are cleaned even when nothing is written.
TEST(OrvcFaults, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", "x = 1;");
  dir.write("src/sub/b.orv", "y = 1;");
  ASSERT_EQ(runOrvcWithoutWarnings(dir, {"src", "-o", "out"}).status, 0);
  const std::string host = hostName();
  const std::string ended = std::to_string(endedProcess());
  const std::string running = std::to_string(::getpid());
  const std::vector<std::string> stale = {
      "out/.a.sqf.orvc-" + host + "-" + ended + "-0",
      "out/sub/.b.sqf.orvc-" + host + "-" + ended + "-17",
      "out/sub/.gone.sqf.orvc-" + host + "-" + ended + "-3",
  };
  const std::vector<std::string> kept = {
      "out/.a.sqf.orvc-" + host + "-" + running + "-0",  // its process still runs
      "out/.a.sqf.orvc-another-host-" + ended + "-0",    // a process of another machine
      "out/notes.orvc-" + host + "-" + ended + "-0",     // not a temporary file's name
      "out/.a.sqf.orvc-" + host + "-" + ended + "-x",
      "src/.a.sqf.orvc-" + host + "-" + ended + "-0",  // in a folder the run does not write
  };
  for (const std::string& name : stale) dir.write(name, "part of an old output");
  for (const std::string& name : kept) dir.write(name, "not ours to remove");

  orvtest::RunResult result = runOrvcWithoutWarnings(dir, {"src", "-o", "out"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "2 files compiled, 0 failed\n");
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
}

// Two runs that write the same outputs concurrently both finish, and every output is the complete
// text of one of them. The runs' sources differ in size, so their writes overlap unevenly.
TEST(OrvcFaults, TwoRunsIntoOneFolder) {
  orvtest::ScratchDir dir;
  const int files = 60;
  std::map<std::string, std::vector<std::string>> allowed;
  for (int i = 0; i < files; ++i) {
    std::string name = std::to_string(i % 4) + "/f" + std::to_string(i);
    std::string first = bigSource(50 + 200 * (i % 7), "first" + std::to_string(i));
    std::string second = bigSource(50 + 300 * (i % 5), "second" + std::to_string(i));
    dir.write("one/" + name + ".orv", first);
    dir.write("two/" + name + ".orv", second);
    allowed[name + ".sqf"] = {orvtest::orvcOutput(first), orvtest::orvcOutput(second)};
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    orvtest::RunResult one, two;
    std::thread first([&] { one = runOrvcWithoutWarnings(dir, {"one", "-o", "out", "-j", "3"}); });
    std::thread second([&] { two = runOrvcWithoutWarnings(dir, {"two", "-o", "out", "-j", "3"}); });
    first.join();
    second.join();
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(two.status, 0);
    EXPECT_EQ(one.err, std::to_string(files) + " files compiled, 0 failed\n");
    EXPECT_EQ(two.err, one.err);
    std::map<std::string, std::string> written = tree(dir.path() / "out");
    EXPECT_EQ(written.size(), static_cast<size_t>(files));
    for (const auto& [name, text] : written) {
      const std::vector<std::string>& texts = allowed[name];
      EXPECT_TRUE(std::find(texts.begin(), texts.end(), text) != texts.end()) << name;
    }
  }
}

// ---- Standard descriptors ----------------------------------------------------------------------

// 300 sources, each worth two warnings (a global parameter and a command called as a function).
void writeWarningTree(const orvtest::ScratchDir& dir) {
  for (int i = 0; i < 300; ++i) {
    dir.write("src/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".orv",
              "func f" + std::to_string(i) + "(a) { hint(a); }\n");
  }
}

// A descriptor left closed by the caller must not become an output's: with eight workers opening
// outputs at once, the reports for standard error would land in them. Every output is the clean
// run's; the reports are lost, so the run fails.
TEST(OrvcFaults, ClosedStandardDescriptorsNeverReceiveOutputs) {
  orvtest::ScratchDir dir;
  writeWarningTree(dir);
  orvtest::RunResult clean = orvtest::runOrvc(dir, {"-j", "8", "src", "-o", "clean"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  const std::map<std::string, std::string> expected = tree(dir.path() / "clean");
  ASSERT_EQ(expected.size(), 300u);
  struct Case {
    const char* name;
    bool closeInput, closeOutput;
  };
  const Case cases[] = {{"standard error closed", false, false}, {"all three closed", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.path() / "out");
    orvtest::RunOptions options;
    options.closeInput = c.closeInput;
    options.closeOutput = c.closeOutput;
    options.closeError = true;
    options.deadline = std::chrono::seconds(60);
    orvtest::RunResult result = orvtest::runOrvc(dir, {"-j", "8", "src", "-o", "out"}, options);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(tree(dir.path() / "out") == expected) << "an output differs from the clean run's";
  }
}

// A report that is written and fails (a full disk) fails the run, as an unwritable standard
// output does: its warnings are lost. A run with nothing to report does not write, and passes.
TEST(OrvcFaults, AReportThatCannotBeWrittenFailsTheRun) {
  ORVTEST_SKIP_WITHOUT(orvtest::Feature::kFullDevice);
  orvtest::ScratchDir dir;
  writeWarningTree(dir);
  dir.write("quiet.orv", "x = 1;\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"a folder with warnings", {"-j", "8", "src", "-o", "out"}, 2},
      {"a file with warnings", {"src/d0/f0.orv", "-o", "f0.sqf"}, 2},
      {"a failure report", {"--literal", "src/d0/f0.orv", "-o", "f0.sqf", "-Werror"}, 2},
      {"nothing to report", {"quiet.orv", "-o", "quiet.sqf"}, 0},
      {"a folder under -q and -w", {"-q", "-w", "src", "-o", "quiet"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::RunOptions options;
    options.stderrPath = "/dev/full";
    EXPECT_EQ(orvtest::runOrvc(dir, c.args, options).status, c.status);
  }
  EXPECT_EQ(tree(dir.path() / "out").size(), 300u);
}

// ---- Endless and huge inputs
// ----------------------------------------------------------------------

// A sparse file of `size` bytes: it takes no room on the disk, and reads as NUL bytes.
void writeSparse(const fs::path& path, off_t size) {
  fs::create_directories(path.parent_path());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

// A source is read no further than its size limit (256 MiB unless --max-size says otherwise):
// an endless device, an endless pipe and a huge file end at once with the same error and status
// 2, in a folder run for that file alone.
TEST(OrvcFaults, ASourceLargerThanTheLimitEndsAtOnce) {
  orvtest::ScratchDir dir;
  writeSparse(dir.path() / "huge.orv", off_t{2} << 30);
  writeSparse(dir.path() / "src/huge.orv", off_t{2} << 30);
  dir.write("src/a.orv", "x = 1;\n");
  dir.write("kib.orv", "x = 1;" + std::string(1024 - 6, ' '));
  dir.write("over.orv", "x = 1;" + std::string(1025 - 6, ' '));
  struct Case {
    const char* name;
    std::string command;  // for /bin/sh, with orvc as $0
    std::string err;
    int status;
  };
  const std::string limit = "larger than 256 MiB (--max-size)\n";
  const Case cases[] = {
      {"a device", "\"$0\" -w /dev/zero", "/dev/zero: error: " + limit, 2},
      {"a device on standard input", "\"$0\" -w - < /dev/zero", "<stdin>: error: " + limit, 2},
      {"an endless pipe", "yes 'x = 1;' | \"$0\" -w --max-size 1M --stdin-name gen.orv",
       "gen.orv: error: larger than 1 MiB (--max-size)\n", 2},
      {"a huge file", "\"$0\" -w huge.orv", "huge.orv: error: " + limit, 2},
      {"a huge file in a folder", "\"$0\" -w src -o out",
       "src/huge.orv: error: " + limit + "1 file compiled, 1 failed\n", 2},
      {"a file at the limit", "\"$0\" -w --max-size=1K kib.orv -o kib.sqf", "", 0},
      {"a file a byte over it", "\"$0\" -w --max-size 1K over.orv -o over.sqf",
       "over.orv: error: larger than 1 KiB (--max-size)\n", 2},
      {"a limit in bytes", "\"$0\" -w --max-size 1024 over.orv",
       "over.orv: error: larger than 1 KiB (--max-size)\n", 2},
      {"a limit of no size", "\"$0\" --max-size 0 kib.orv",
       "orvc: option '--max-size' needs a size in bytes from 1, with K, M or G after it for KiB, "
       "MiB or GiB, not '0'; try 'orvc --help'\n",
       2},
      {"a limit in no unit", "\"$0\" --max-size 2T kib.orv",
       "orvc: option '--max-size' needs a size in bytes from 1, with K, M or G after it for KiB, "
       "MiB or GiB, not '2T'; try 'orvc --help'\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::RunOptions options;
    options.args = {"-c", c.command, ORVC_BINARY};
    options.workdir = dir.path();
    options.deadline = std::chrono::seconds(60);
    orvtest::RunResult result = orvtest::run("/bin/sh", options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/a.sqf"), orvOutput("x = 1;"));
  EXPECT_EQ(orvtest::readFile(dir.path() / "kib.sqf"), orvOutput("x = 1;"));
  EXPECT_FALSE(fs::exists(dir.path() / "over.sqf"));
}

// Memory that runs out (here under an address-space limit, with a size limit above it) is an
// error of its own, "out of memory", with status 2 and no temporary file left, never an abort;
// a folder run goes on with its other files.
TEST(OrvcFaults, MemoryThatRunsOutIsReported) {
  ORVTEST_SKIP_WITHOUT(orvtest::Feature::kAddressSpaceLimit);
  orvtest::ScratchDir dir;
  writeSparse(dir.path() / "src/huge.orv", off_t{3} << 30);
  dir.write("src/a.orv", "x = 1;\n");
  dir.write("src/b.orv", "y = 1;\n");
  writeSparse(dir.path() / "big.orv", off_t{900} << 20);
  struct Case {
    const char* name;
    std::string command;  // for /bin/sh, with orvc as $0, under a limit of 1.5 GiB
    std::string err;
  };
  const Case cases[] = {
      {"reading a device", "\"$0\" -w --max-size 64G /dev/zero",
       "/dev/zero: error: out of memory\n"},
      {"reading standard input", "\"$0\" -w --max-size 64G - < /dev/zero",
       "<stdin>: error: out of memory\n"},
      {"reading a file in a folder", "\"$0\" -w --max-size 64G src -o out",
       "src/huge.orv: error: out of memory\n2 files compiled, 1 failed\n"},
      {"translating", "\"$0\" --max-size 64G big.orv -o big.sqf",
       "big.orv: error: out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::RunOptions options;
    options.args = {"-c", "ulimit -v 1572864 && exec " + c.command, ORVC_BINARY};
    options.workdir = dir.path();
    options.deadline = std::chrono::seconds(120);
    orvtest::RunResult result = orvtest::run("/bin/sh", options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/a.sqf"), orvOutput("x = 1;"));
  EXPECT_FALSE(fs::exists(dir.path() / "big.sqf"));
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// ---- Outputs
// -------------------------------------------------------------------------------------

// A FIFO, socket or device where a folder run would write an output is left alone, unopened (a
// FIFO would hold the run for good), and reported; the other files are written. The one output
// that -o names for one file may be a device or a pipe, as the user asks.
TEST(OrvcFaults, AnOutputThatIsNoRegularFileIsRefused) {
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", "x = 1;");
  dir.write("src/b.orv", "y = 1;");
  dir.write("src/c.orv", "z = 1;");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string kind;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       "a FIFO"},
      {"a socket",
       [](const fs::path& path) {
         int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(path.string().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, path.c_str());
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       "a socket"},
      {"a device", [](const fs::path& path) { fs::create_symlink("/dev/null", path); },
       "a character device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.path() / "out");
    fs::create_directories(dir.path() / "out");
    c.make(dir.path() / "out/b.sqf");
    orvtest::RunOptions options;
    options.deadline = std::chrono::seconds(30);
    orvtest::RunResult result = runOrvcWithoutWarnings(dir, {"src", "-o", "out"}, options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "orvc: cannot write 'out/b.sqf': it is " + c.kind +
                              ", not a regular file\n2 files compiled, 1 failed\n");
    EXPECT_EQ(orvtest::readFile(dir.path() / "out/a.sqf"), orvOutput("x = 1;"));
    EXPECT_EQ(orvtest::readFile(dir.path() / "out/c.sqf"), orvOutput("z = 1;"));
  }
  EXPECT_EQ(runOrvcWithoutWarnings(dir, {"src/a.orv", "-o", "/dev/null"}).status, 0);
}

// A replaced output keeps its permission bits: a private file stays private.
TEST(OrvcFaults, AReplacedOutputKeepsItsMode) {
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", "x = 1;");
  dir.write("one.orv", "x = 2;");
  for (mode_t mode : {0600, 0640, 0755}) {
    SCOPED_TRACE(mode);
    dir.write("out/a.sqf", "old");
    dir.write("one.sqf", "old");
    ASSERT_EQ(::chmod((dir.path() / "out/a.sqf").c_str(), mode), 0);
    ASSERT_EQ(::chmod((dir.path() / "one.sqf").c_str(), mode), 0);
    ASSERT_EQ(runOrvcWithoutWarnings(dir, {"src", "-o", "out"}).status, 0);
    ASSERT_EQ(runOrvcWithoutWarnings(dir, {"one.orv", "-o", "one.sqf"}).status, 0);
    for (const char* output : {"out/a.sqf", "one.sqf"}) {
      struct stat info {};
      ASSERT_EQ(::stat((dir.path() / output).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, mode) << output;
      EXPECT_NE(orvtest::readFile(dir.path() / output), "old") << output;
    }
  }
}

// ---- Input lists and source folders
// --------------------------------------------------------------

// A NUL byte ends a path for the system: "a.orv\0evil.orv" would compile a.orv into an output
// named after neither. Such a line refuses the run, naming the list and the line.
TEST(OrvcFaults, AListLineWithANulByteIsAnError) {
  using namespace std::string_literals;
  orvtest::ScratchDir dir;
  dir.write("a.orv", "x = 1;");
  dir.write("b.orv", "y = 1;");
  struct Case {
    std::string list;
    std::string err;
  };
  const Case cases[] = {
      {"a.orv\0evil.orv\n"s, "list.txt:1: error: a NUL byte in the path; no path can hold one\n"},
      {"a.orv\r\n\r\nb.orv\0\r\n"s,
       "list.txt:3: error: a NUL byte in the path; no path can hold one\n"},
      {"a.orv\n\0"s, "list.txt:2: error: a NUL byte in the path; no path can hold one\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.list));
    dir.write("list.txt", c.list);
    orvtest::RunResult result = runOrvcWithoutWarnings(dir, {"@list.txt", "-o", "out"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
  }
}

// A FIFO, socket or device named like a source in a source folder is never opened (a FIFO would
// wait for a writer): it is reported as skipped, and the run goes on.
TEST(OrvcFaults, ASourceFolderEntryThatIsNoRegularFileIsSkippedAndSaidSo) {
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", "x = 1;");
  ASSERT_EQ(::mkfifo((dir.path() / "src/pipe.orv").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.path() / "src/zero.orv");
  dir.write("src/notes.txt", "not a source");
  orvtest::RunOptions options;
  options.deadline = std::chrono::seconds(30);
  orvtest::RunResult result = runOrvcWithoutWarnings(dir, {"src", "-o", "out"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "orvc: warning: skipped 'src/pipe.orv': it is a FIFO, not a regular file\n"
            "orvc: warning: skipped 'src/zero.orv': it is a character device, not a regular file\n"
            "1 file compiled, 0 failed\n");
  EXPECT_EQ(tree(dir.path() / "out").size(), 1u);
}

// ---- Text that would steer the terminal
// ----------------------------------------------------------

// Token text and file names that reports quote have their control characters escaped (ESC as
// \x1b, NUL as \0, a C1 control as \u009b), as the source line under a report already has; orv's
// panic line stays as it always was.
TEST(OrvcFaults, ReportsEscapeTheControlCharactersTheyQuote) {
  using namespace std::string_literals;
  struct Case {
    std::string file;
    std::string source;
    std::string firstLine;  // of orvc's report
    std::string panic;      // orv's first line
  };
  const Case cases[] = {
      {"a.orv", "switch a { \x1b[2Jfoo }",
       "a.orv:1:12: error: Parse error, expected '}' but was '\\x1b[2Jfoo'",
       "panic: Parse error, expected '}' but was '\x1b[2Jfoo'"},
      {"a.orv", "switch a { \0z }"s, "a.orv:1:12: error: Parse error, expected '}' but was '\\0z'",
       "panic: Parse error, expected '}' but was '\0z'"s},
      {"a.orv", "switch a { \x9b\x32J }",
       "a.orv:1:12: error: Parse error, expected '}' but was '\\u009b2J'",
       "panic: Parse error, expected '}' but was '\xc2\x9b\x32J'"},
      {"a.orv", "switch a { \"x\ny\" }",
       "a.orv:1:12: error: Parse error, expected '}' but was '\"x\\ny\"'",
       "panic: Parse error, expected '}' but was '\"x"},
      {"b\x1b]0;title\x07.orv", "x = 1", "b\\x1b]0;title\\x07.orv:1:4: error: No more tokens", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.source));
    orvtest::ScratchDir dir;
    dir.write(c.file, c.source);
    orvtest::RunResult orvc = runOrvcWithoutWarnings(dir, {c.file});
    EXPECT_EQ(orvc.status, 1);
    EXPECT_EQ(orvc.err.substr(0, orvc.err.find('\n')), c.firstLine);
    if (c.panic.empty()) continue;
    orvtest::RunResult orv = orvtest::runOrv(dir, c.source);
    EXPECT_EQ(orv.err.substr(0, orv.err.find('\n')), c.panic);
  }
  orvtest::ScratchDir dir;
  orvtest::RunResult result = runOrvcWithoutWarnings(dir, {"x\x1b[2J.orv"});
  EXPECT_EQ(result.err, "orvc: cannot read 'x\\x1b[2J.orv': No such file or directory\n");
}

}  // namespace
