// Runs a built program the way a user would, in a scratch folder, and captures what it did.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvtest {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number when a signal ended the program
  std::string out;  // standard output (empty when it was redirected to a file)
  std::string err;  // standard error
};

struct RunOptions {
  std::vector<std::string> args;        // arguments after the program name
  std::filesystem::path workdir;        // working directory; the current one when empty
  std::string input;                    // standard input
  bool closeInput = false;              // no standard input at all (descriptor 0 closed)
  std::string stdoutPath;               // when set, standard output is opened from this path
  bool closeOutput = false;             // descriptor 1 closed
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

std::string readFile(const std::filesystem::path& path);

}  // namespace orvtest
