// Runs a built program the way a user would, in a scratch folder, and captures what it did.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvtest {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number when a signal ended the program
  std::string out;  // standard output (empty when it was redirected to a file)
  std::string err;  // standard error
};

// Long enough for any ordinary run under the sanitizers, short enough that a hang fails its test
// well before CTest's timeout would end the whole test program.
constexpr std::chrono::seconds kDefaultDeadline{120};

struct RunOptions {
  std::vector<std::string> args;  // arguments after the program name
  std::filesystem::path workdir;  // working directory; the current one when empty
  std::string input;              // standard input
  bool closeInput = false;        // no standard input at all (descriptor 0 closed)
  std::string stdinPath;          // when set, standard input is opened from this path
  std::string stdoutPath;         // when set, standard output is opened at this path
  bool closeOutput = false;       // descriptor 1 closed
  std::string stderrPath;         // when set, standard error is opened at this path
  bool closeError = false;        // descriptor 2 closed (standard error is then not captured)
  std::chrono::seconds deadline =
      kDefaultDeadline;  // then the program is killed and the test fails
};

// A program running in a process group of its own, for tests that act on it while it runs.
// finish() collects its output and waits until the deadline of its options; a program that
// outlives it is killed with its whole group, and the test fails saying so.
class Started {
 public:
  Started(const std::string& program, const RunOptions& options);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  pid_t pid() const { return pid_; }
  RunResult finish();

 private:
  std::string program_;
  RunOptions options_;
  pid_t pid_ = -1;
  int inFd_ = -1, outFd_ = -1, errFd_ = -1;
  bool finished_ = false;
};

RunResult run(const std::string& program, const RunOptions& options = {});

// A fresh, empty folder under the system's temporary folder, removed when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes `text` to `relative` below the folder, creating folders on the way; returns the path.
  std::filesystem::path write(const std::filesystem::path& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// Runs the built orv in `dir` with `source` as dir/in/test.orv.
RunResult runOrv(const ScratchDir& dir, const std::string& source, RunOptions options = {});

// Runs the built orvc in `dir` (unless the options name another working folder) with `args`.
RunResult runOrvc(const ScratchDir& dir, std::vector<std::string> args, RunOptions options = {});

// orvc under -w, for the suites about inputs, outputs and files; the warnings have a suite of their
// own.
RunResult runOrvcWithoutWarnings(const ScratchDir& dir, std::vector<std::string> args,
                                 RunOptions options = {});

// What orv prints after "OUTPUT:\n" for `source` (the SQF text and its final line feed), which
// orvc --literal writes too; the test fails where orv does not translate it.
std::string orvOutput(const std::string& source);
// What orvc writes for `source` alone, read from standard input, under -w: its engine SQF and
// final line feed; the test fails where orvc does not translate it.
std::string orvcOutput(const std::string& source);

std::string readFile(const std::filesystem::path& path);

// Every regular file below `root`, by its path relative to `root`, with its contents; nothing
// when `root` does not exist.
std::map<std::string, std::string> filesBelow(const std::filesystem::path& root);

}  // namespace orvtest
