// orvc when things go wrong mid-build: a write that fails partway, the temporary files of a killed
// run, and two runs that write one folder concurrently.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
