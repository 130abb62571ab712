/*
 * Runs programs for the tests and collects their output, exit status and files. Started forks the
 * program with pipes in its constructor; finish() then feeds input, drains both outputs and reaps
 * the program in one poll loop, under a deadline. The helpers below build on run(), which does
 * both steps at once, and ScratchDir gives them a folder that is deleted with the object.
 * Descriptors owned by Started are -1 once closed, and the loop relies on that to know what is
 * left to do.
 */
#include "support/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orvtest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Resets the descriptor to -1, so closing twice is harmless and the poll loop drops it.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Folds a death by signal into the shell's convention: SIGKILL, signal 9, gives 128 + 9 = 137.
int exitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string commandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string text = fs::path(program).filename().string();
  for (const std::string& arg : args) text += " " + arg;
  return text;
}

// Sets up the child's descriptors and working folder and starts the program; never returns.
[[noreturn]] void becomeProgram(const std::string& program, const RunOptions& options,
                                const int inPipe[2], const int outPipe[2], const int errPipe[2]) {
  // A process group of its own, so a program that outlives its deadline is killed with whatever
  // it started.
  ::setpgid(0, 0);
  // The signal mask and ignored signals survive both fork and exec. Without this reset the program
  // would inherit whatever the test process has blocked, or its ignored SIGPIPE.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  // Comes before the redirections and execv, so relative paths in those are resolved against the
  // new working folder. Status 126 marks a failed setup, 127 a failed exec.
  if (!options.workdir.empty() && ::chdir(options.workdir.c_str()) != 0) _exit(126);
  if (options.closeInput) {
    ::close(0);
  } else if (!options.stdinPath.empty()) {
    int fd = ::open(options.stdinPath.c_str(), O_RDONLY | O_NOCTTY);
    if (fd < 0) _exit(126);
    ::dup2(fd, 0);
    ::close(fd);
  } else {
    ::dup2(inPipe[0], 0);
  }
  if (options.closeOutput) {
    ::close(1);
  } else if (!options.stdoutPath.empty()) {
    // With standard input closed, this open may itself return descriptor 0; closing it after dup2
    // leaves 0 closed again, as was asked.
    int fd = ::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(126);
    ::dup2(fd, 1);
    ::close(fd);
  } else {
    ::dup2(outPipe[1], 1);
  }
  if (options.closeError) {
    ::close(2);
  } else if (!options.stderrPath.empty()) {
    int fd = ::open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(126);
    ::dup2(fd, 2);
    ::close(fd);
  } else {
    ::dup2(errPipe[1], 2);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // execv returns only on failure. _exit skips the exit handlers and stream buffers copied from
  // the test process, which would otherwise run or be written twice.
  _exit(127);
}

}  // namespace

Started::Started(const std::string& program, const RunOptions& options)
    : program_(program), options_(options) {
  // Close-on-exec keeps the spare pipe ends out of the program. If it held the write end of its
  // own input, it would never see end of file there. dup2 clears the flag on the copies at 0, 1
  // and 2.
  int inPipe[2], outPipe[2], errPipe[2];
  if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) becomeProgram(program, options, inPipe, outPipe, errPipe);
  ::setpgid(pid_, pid_);  // also here, so that the group exists before the parent may kill it
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  inFd_ = inPipe[1];
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  // Without input the program sees end of file at once. Otherwise writes must not block, or both
  // sides could wait forever: the program on a full output pipe, the test on a full input pipe.
  if (options.input.empty()) {
    closeFd(inFd_);
  } else {
    ::fcntl(inFd_, F_SETFL, O_NONBLOCK);
  }
}

Started::~Started() {
  // finish() has already reaped the program, so its process id may belong to another process by
  // now.
  if (finished_) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  closeFd(inFd_);
  closeFd(outFd_);
  closeFd(errFd_);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Works once: a second call returns an empty result. The deadline counts from this call, not from
// the program's start.
RunResult Started::finish() {
  RunResult result;
  if (finished_) return result;
  const Clock::time_point deadline = Clock::now() + options_.deadline;
  // The program's end is one more event to poll for, where the kernel offers it.
  int endFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  bool ended = false;
  int status = 0;
  size_t inputSent = 0;
  char buffer[1 << 16];
  bool late = false;
  // The program's end alone is not enough: output may still sit in the pipes, and a child it left
  // behind may hold them open. The loop goes on until both reach end of file or the deadline
  // passes.
  while (outFd_ >= 0 || errFd_ >= 0 || inFd_ >= 0 || !ended) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    if (endFd < 0 && outFd_ < 0 && errFd_ < 0 && inFd_ < 0) {
      // No descriptor signals the program's end: poll every few milliseconds.
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        ended = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      continue;
    }
    pollfd fds[4];
    int n = 0;
    if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
    if (inFd_ >= 0) fds[n++] = {inFd_, POLLOUT, 0};
    if (endFd >= 0 && !ended) fds[n++] = {endFd, POLLIN, 0};
    int ready = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll failed: ") + std::strerror(errno));
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      // Cannot match when endFd is -1, as only open descriptors enter the array. The program has
      // ended by now, so waitpid returns without a wait.
      if (fds[i].fd == endFd) {
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        ended = true;
      } else if (fds[i].fd == inFd_) {
        // A write may take only part of the input. Of 100000 bytes, if 65536 are taken, the next
        // write starts there and offers the other 34464. Closing the pipe after the last byte
        // gives the program its end of file.
        ssize_t w =
            ::write(inFd_, options_.input.data() + inputSent, options_.input.size() - inputSent);
        if (w > 0) inputSent += static_cast<size_t>(w);
        // A program that stops reading gets no more input; that is its business.
        if (w < 0 && errno != EAGAIN && errno != EINTR) inputSent = options_.input.size();
        if (inputSent == options_.input.size()) closeFd(inFd_);
      } else {
        ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        // Must be worked out before closeFd sets the member to -1.
        bool isOut = fds[i].fd == outFd_;
        if (got > 0) {
          (isOut ? result.out : result.err).append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
          closeFd(isOut ? outFd_ : errFd_);
        }
      }
    }
  }
  if (late) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    // A program already reaped keeps its real status; here only what it left running was killed.
    // Otherwise the status becomes that of the kill, normally 137.
    if (!ended) {
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    ADD_FAILURE() << "'" << commandLine(program_, options_.args) << "' was still running after "
                  << options_.deadline.count() << " s; it was killed with its process group";
  }
  closeFd(inFd_);
  closeFd(outFd_);
  closeFd(errFd_);
  closeFd(endFd);
  finished_ = true;
  result.status = exitStatus(status);
  return result;
}

RunResult run(const std::string& program, const RunOptions& options) {
  return Started(program, options).finish();
}

ScratchDir::ScratchDir() {
  // mkdtemp replaces the X's in place, so the pattern then holds the real path.
  std::string pattern = (fs::temp_directory_path() / "orvtest-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Errors are collected and dropped, since an exception must not leave a destructor.
  std::error_code ignored;
  // Tests may remove permissions; restore them so everything can be deleted.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Happens before the iterator advances into the entry, so a folder made unreadable can be
    // entered on the next step.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

fs::path ScratchDir::write(const fs::path& relative, const std::string& text) const {
  fs::path target = path_ / relative;
  fs::create_directories(target.parent_path());
  std::ofstream file(target, std::ios::binary);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!file) throw std::runtime_error("cannot write " + target.string());
  return target;
}

RunResult runOrv(const ScratchDir& dir, const std::string& source, RunOptions options) {
  dir.write("in/test.orv", source);
  if (options.workdir.empty()) options.workdir = dir.path();
  return run(ORV_BINARY, options);
}

// `args` replaces whatever options.args held.
RunResult runOrvc(const ScratchDir& dir, std::vector<std::string> args, RunOptions options) {
  options.args = std::move(args);
  if (options.workdir.empty()) options.workdir = dir.path();
  return run(ORVC_BINARY, options);
}

RunResult runOrvcWithoutWarnings(const ScratchDir& dir, std::vector<std::string> args,
                                 RunOptions options) {
  args.insert(args.begin(), "-w");
  return runOrvc(dir, std::move(args), std::move(options));
}

std::string orvOutput(const std::string& source) {
  ScratchDir dir;
  RunResult result = runOrv(dir, source);
  EXPECT_EQ(result.status, 0) << source;
  size_t at = result.out.find("OUTPUT:\n");
  return at == std::string::npos ? "<no OUTPUT section>" : result.out.substr(at + 8);
}

std::string orvcOutput(const std::string& source) {
  RunOptions options;
  options.args = {"-w", "-"};
  options.input = source;
  RunResult result = run(ORVC_BINARY, options);
  EXPECT_EQ(result.status, 0) << source << result.err;
  return result.out;
}

// A file that cannot be opened reads as an empty string, without an error.
std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Keys are paths relative to `root`, in sorted order, so two trees can be compared directly. Empty
// folders leave no trace, and a missing root gives an empty map.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = readFile(entry);
  }
  return files;
}

}  // namespace orvtest
