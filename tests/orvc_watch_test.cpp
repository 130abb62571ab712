// orvc --watch as a user runs it beside an editor: a real watcher on a scratch tree, driven by
// edits, new files and folders, errors, fixes and removals. Each step waits for the watcher's own
// line about it; the deadlines only bound how long a failing test takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kDeadline = std::chrono::seconds(60);
constexpr uid_t kNobody = 65534;

// Whether the user nobody can run `binary` (as root; anyone else runs as itself): a checkout in a
// folder that only its owner may enter cannot be.
bool nobodyCanRun(const char* binary) {
  if (::geteuid() != 0) return true;
  pid_t child = ::fork();
  if (child == 0) {
    bool changed = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    _exit(changed && ::access(binary, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A running `orvc --watch ...` whose standard error is read as it comes.
class Watcher {
 public:
  // `unprivileged`: run as the user nobody when the test runs as root, so that permissions hold.
  Watcher(const fs::path& workdir, const std::vector<std::string>& args,
          bool unprivileged = false) {
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      int null = ::open("/dev/null", O_RDWR);
      if (::chdir(workdir.c_str()) != 0 || null < 0) _exit(126);
      if (unprivileged && ::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        _exit(126);
      }
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(errPipe[1], 2);
      // The watch is what is tested here; the warnings have a suite of their own.
      std::vector<char*> argv{const_cast<char*>(ORVC_BINARY), const_cast<char*>("-w")};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(ORVC_BINARY, argv.data());
      _exit(127);
    }
    ::close(errPipe[1]);
    err_ = errPipe[0];
  }
  ~Watcher() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) ::close(err_);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  pid_t pid() const { return pid_; }

  // Reads standard error until the whole line `line` has arrived, and returns everything from the
  // end of the previous wait up to and including it; nothing when the watcher ends or the deadline
  // passes first.
  std::optional<std::string> waitForLine(const std::string& line) {
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
      std::string framed = "\n" + unread_;
      size_t at = framed.find("\n" + line + "\n");
      if (at != std::string::npos) {
        std::string text = unread_.substr(0, at + line.size() + 1);
        unread_.erase(0, text.size());
        return text;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || err_ < 0) break;
      pollfd readable{err_, POLLIN, 0};
      if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      ssize_t got = ::read(err_, buffer, sizeof buffer);
      if (got <= 0) break;
      unread_.append(buffer, static_cast<size_t>(got));
    }
    ADD_FAILURE() << "no line '" << line << "'; standard error after the last one:\n" << unread_;
    return std::nullopt;
  }

  // Sends SIGINT and returns the exit status (128 + the signal when one ended it).
  int interrupt() {
    ::kill(pid_, SIGINT);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Stops the watcher and returns once it is stopped; `resume` lets it go on.
  void pause() {
    ::kill(pid_, SIGSTOP);
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
    EXPECT_TRUE(WIFSTOPPED(status));
  }
  void resume() { ::kill(pid_, SIGCONT); }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  std::string unread_;
};

using orvtest::orvOutput;

// Writes `text` to `path` the way many editors save: into another file that is then renamed over
// it, so that the watcher never sees a part of it.
void saveByRename(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  fs::path part = path.parent_path() / (".save-" + path.filename().string() + ".part");
  orvtest::ScratchDir scratch;
  fs::copy_file(scratch.write("text", text), part, fs::copy_options::overwrite_existing);
  fs::rename(part, path);
}

// Files below `root` that are temporary files of orvc.
std::vector<std::string> temporaries(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().find(".orvc-") != std::string::npos)
      found.push_back(entry.path().string());
  }
  return found;
}

size_t count(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// Sources whose engine SQF is the literal text orv prints, so that orv can tell what orvc writes.
const std::string kGood = "var x = 1;\nif x { hint(\"it is\none\"); } else { f(x); }\n";
const std::string kOtherGood = "func twice() { b = a * 2; }\n";
const std::string kBad = "var x = 1;\nf(a)(b);\n";
const std::string kWatching = "watching for changes (Ctrl-C to stop)";

TEST(OrvcWatch, RebuildsWhatChangesUntilInterrupted) {
  orvtest::ScratchDir dir;
  dir.write("src/init.orv", kGood);
  dir.write("src/ai/patrol.orv", kOtherGood);
  Watcher watcher(dir.path(), {"--watch", "src", "-o", "out"});
  std::optional<std::string> start = watcher.waitForLine(kWatching);
  ASSERT_TRUE(start);
  EXPECT_EQ(*start, "2 files compiled, 0 failed\n" + kWatching + "\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/init.sqf"), orvOutput(kGood));

  // An edit in place.
  dir.write("src/init.orv", "x = 2;");
  ASSERT_EQ(watcher.waitForLine("rebuilt out/init.sqf"), "rebuilt out/init.sqf\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/init.sqf"), orvOutput("x = 2;"));

  // A new file in new folders, and a whole folder moved in.
  fs::create_directories(dir.path() / "src/new/deep");
  saveByRename(dir.path() / "src/new/deep/made.orv", "m = 1;");
  ASSERT_TRUE(watcher.waitForLine("rebuilt out/new/deep/made.sqf"));
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/new/deep/made.sqf"), orvOutput("m = 1;"));
  dir.write("staging/pack/a.orv", "a = 1;");
  dir.write("staging/pack/b/c.orv", "c = 1;");
  fs::rename(dir.path() / "staging/pack", dir.path() / "src/pack");
  ASSERT_TRUE(watcher.waitForLine("rebuilt out/pack/a.sqf"));
  ASSERT_TRUE(watcher.waitForLine("rebuilt out/pack/b/c.sqf"));
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/pack/b/c.sqf"), orvOutput("c = 1;"));

  // An error: reported, and the previous output kept. Then its fix.
  saveByRename(dir.path() / "src/ai/patrol.orv", kBad);
  std::optional<std::string> failed = watcher.waitForLine("failed src/ai/patrol.orv");
  ASSERT_TRUE(failed);
  EXPECT_TRUE(
      failed->starts_with("src/ai/patrol.orv:2:5: error: Parse error, expected ';' but was '('\n"))
      << *failed;
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/ai/patrol.sqf"), orvOutput(kOtherGood));
  saveByRename(dir.path() / "src/ai/patrol.orv", kGood);
  ASSERT_EQ(watcher.waitForLine("rebuilt out/ai/patrol.sqf"), "rebuilt out/ai/patrol.sqf\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/ai/patrol.sqf"), orvOutput(kGood));

  // A save that changes nothing in the SQF leaves the output alone.
  struct stat before {};
  ASSERT_EQ(::stat((dir.path() / "out/ai/patrol.sqf").c_str(), &before), 0);
  dir.write("src/ai/patrol.orv", kGood + "// a comment\n");
  ASSERT_EQ(watcher.waitForLine("unchanged out/ai/patrol.sqf"), "unchanged out/ai/patrol.sqf\n");
  struct stat after {};
  ASSERT_EQ(::stat((dir.path() / "out/ai/patrol.sqf").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // A removal is reported, and the output is left.
  fs::remove(dir.path() / "src/init.orv");
  ASSERT_EQ(watcher.waitForLine("deleted src/init.orv; kept out/init.sqf"),
            "deleted src/init.orv; kept out/init.sqf\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/init.sqf"), orvOutput("x = 2;"));
  fs::remove_all(dir.path() / "src/pack");
  ASSERT_TRUE(watcher.waitForLine("deleted src/pack/b/c.orv; kept out/pack/b/c.sqf"));

  EXPECT_EQ(watcher.interrupt(), 0);
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// The changes of a burst are compiled once each. The watcher is stopped while they are made, so
// they are all pending together; two files' writes alternate so the system cannot merge their
// events either.
// A source that calls a function of another source is compiled again when that function comes or
// goes: the call's SQF changes. One that defines the name itself, or does not call it, is not.
TEST(OrvcWatch, ASourceIsRebuiltWhenAFunctionItCallsComesOrGoes) {
  orvtest::ScratchDir dir;
  dir.write("src/main.orv", "x = helper(1) + extra(2);\n");
  dir.write("src/own.orv", "x = extra(1) + helper2(2);\nfunc extra() { }\n");
  dir.write("src/other.orv", "y = 2;\n");
  Watcher watcher(dir.path(), {"--watch", "src", "-o", "out"});
  ASSERT_TRUE(watcher.waitForLine(kWatching));
  const std::string called = "x = ([1] call helper)+([2] call extra);\n\n";
  const std::string uncalled = "x = helper(1)+([2] call extra);\n\n";
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/main.sqf"), uncalled);

  saveByRename(dir.path() / "src/lib.orv", "func Helper() { }\nfunc extra() { }\n");
  std::optional<std::string> added = watcher.waitForLine("rebuilt out/main.sqf");
  ASSERT_TRUE(added);
  EXPECT_EQ(*added, "rebuilt out/lib.sqf\nrebuilt out/main.sqf\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/main.sqf"), called);

  // The functions go and another comes: each source that calls one follows; removing the file
  // does the same.
  saveByRename(dir.path() / "src/lib.orv", "func helper2() { }\n");
  std::optional<std::string> gone = watcher.waitForLine("rebuilt out/own.sqf");
  ASSERT_TRUE(gone);
  EXPECT_EQ(*gone, "rebuilt out/lib.sqf\nrebuilt out/main.sqf\nrebuilt out/own.sqf\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/main.sqf"), uncalled);
  saveByRename(dir.path() / "src/lib.orv", "func helper() { }\n");
  ASSERT_TRUE(watcher.waitForLine("rebuilt out/own.sqf"));
  fs::remove(dir.path() / "src/lib.orv");
  std::optional<std::string> deleted = watcher.waitForLine("rebuilt out/main.sqf");
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, "deleted src/lib.orv; kept out/lib.sqf\nrebuilt out/main.sqf\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/main.sqf"), uncalled);
  EXPECT_EQ(watcher.interrupt(), 0);
}

TEST(OrvcWatch, ABurstOfChangesIsCompiledOnce) {
  orvtest::ScratchDir dir;
  for (const char* name : {"a", "b", "c"}) dir.write(std::string("src/") + name + ".orv", "x = 0;");
  Watcher watcher(dir.path(), {"--watch", "src", "-o", "out", "-j", "2"});
  ASSERT_TRUE(watcher.waitForLine(kWatching));

  watcher.pause();
  for (int i = 1; i <= 3; ++i) {
    dir.write("src/a.orv", "x = " + std::to_string(i) + ";");
    saveByRename(dir.path() / "src/c.orv", "y = " + std::to_string(i) + ";");
    dir.write("src/c.orv", "z = " + std::to_string(i) + ";");
  }
  fs::remove(dir.path() / "src/a.orv");
  saveByRename(dir.path() / "src/a.orv", "x = 4;");
  watcher.resume();
  ASSERT_TRUE(watcher.waitForLine("rebuilt out/a.sqf"));
  // One more change after the burst: everything the burst caused comes before its line.
  dir.write("src/b.orv", "b = 1;");
  std::optional<std::string> rest = watcher.waitForLine("rebuilt out/b.sqf");
  ASSERT_TRUE(rest);
  EXPECT_EQ(count(*rest, "out/a.sqf"), 0u) << *rest;
  EXPECT_EQ(count(*rest, "out/c.sqf"), 1u) << *rest;
  EXPECT_EQ(count(*rest, "deleted"), 0u) << *rest;
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/a.sqf"), orvOutput("x = 4;"));
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/c.sqf"), orvOutput("z = 3;"));
  EXPECT_EQ(watcher.interrupt(), 0);
}

// File inputs are watched through their folders, so that a save by renaming is seen too; without
// -o each output is beside its source. --quiet leaves out the first run's summary line.
TEST(OrvcWatch, WatchesFilesOfAList) {
  orvtest::ScratchDir dir;
  dir.write("a.orv", kGood);
  dir.write("lib/b.orv", kOtherGood);
  dir.write("lib/other.orv", kOtherGood);
  Watcher watcher(dir.path(), {"--watch", "--quiet", "a.orv", "lib/b.orv"});
  ASSERT_EQ(watcher.waitForLine(kWatching), kWatching + "\n");
  saveByRename(dir.path() / "lib/b.orv", "b = 2;");
  ASSERT_TRUE(watcher.waitForLine("rebuilt lib/b.sqf"));
  EXPECT_EQ(orvtest::readFile(dir.path() / "lib/b.sqf"), orvOutput("b = 2;"));
  // A file beside an input that is not one is no business of the watch.
  dir.write("lib/other.orv", "o = 1;");
  fs::remove(dir.path() / "a.orv");
  std::optional<std::string> deleted = watcher.waitForLine("deleted a.orv; kept a.sqf");
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, "deleted a.orv; kept a.sqf\n");
  dir.write("a.orv", "a = 3;");
  ASSERT_EQ(watcher.waitForLine("rebuilt a.sqf"), "rebuilt a.sqf\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "a.sqf"), orvOutput("a = 3;"));
  EXPECT_FALSE(fs::exists(dir.path() / "lib/other.sqf"));
  EXPECT_EQ(watcher.interrupt(), 0);

  Watcher one(dir.path(), {"--watch", "a.orv", "-o", "build/a.sqf"});
  ASSERT_EQ(one.waitForLine(kWatching), "1 file compiled, 0 failed\n" + kWatching + "\n");
  saveByRename(dir.path() / "a.orv", "a = 4;");
  ASSERT_TRUE(one.waitForLine("rebuilt build/a.sqf"));
  EXPECT_EQ(orvtest::readFile(dir.path() / "build/a.sqf"), orvOutput("a = 4;"));
  EXPECT_EQ(one.interrupt(), 0);
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

TEST(OrvcWatch, RefusesWhatItCannotWatch) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--watch", "-"}, "orvc: option '--watch' cannot watch standard input; try 'orvc --help'\n"},
      {{"--watch", "a.orv"},
       "orvc: option '--watch' writes files: give one input file an output with '-o'; try 'orvc "
       "--help'\n"},
      {{"--watch", "a.orv", "missing.orv"},
       "orvc: cannot read 'missing.orv': No such file or directory\n"},
      {{"--watch", "a.orv", "-o", "a.orv"}, "orvc: error: output 'a.orv' is the input file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    orvtest::ScratchDir dir;
    dir.write("a.orv", kGood);
    orvtest::RunOptions options;
    options.args = c.args;
    options.workdir = dir.path();
    options.input = kGood;
    orvtest::RunResult result = orvtest::run(ORVC_BINARY, options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
  }
}

// An output removed, or the whole output folder, is noticed, said, and built again; the watch
// goes on watching the folders it makes anew.
TEST(OrvcWatch, RebuildsOutputsThatAreRemoved) {
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", kGood);
  dir.write("src/sub/b.orv", kOtherGood);
  Watcher watcher(dir.path(), {"--watch", "src", "-o", "out"});
  ASSERT_TRUE(watcher.waitForLine(kWatching));
  fs::remove(dir.path() / "out/a.sqf");
  ASSERT_EQ(watcher.waitForLine("rebuilt out/a.sqf"),
            "removed out/a.sqf; rebuilding it\nrebuilt out/a.sqf\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/a.sqf"), orvOutput(kGood));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(dir.path() / "out");
    ASSERT_TRUE(watcher.waitForLine("rebuilt out/a.sqf"));
    ASSERT_TRUE(watcher.waitForLine("rebuilt out/sub/b.sqf"));
    EXPECT_EQ(orvtest::readFile(dir.path() / "out/a.sqf"), orvOutput(kGood));
    EXPECT_EQ(orvtest::readFile(dir.path() / "out/sub/b.sqf"), orvOutput(kOtherGood));
  }
  EXPECT_EQ(watcher.interrupt(), 0);
}

// An input's folder removed and made again is watched again, and its sources compiled; for a
// folder input and for the folder of a file input alike.
TEST(OrvcWatch, WatchesAnInputFolderThatComesBack) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string folder, source, output;
  };
  const Case cases[] = {
      {"a folder input", {"--watch", "src", "-o", "out"}, "src", "src/a.orv", "out/a.sqf"},
      {"a file input's folder",
       {"--watch", "lib/a.orv", "-o", "out/a.sqf"},
       "lib",
       "lib/a.orv",
       "out/a.sqf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::ScratchDir dir;
    dir.write(c.source, kGood);
    Watcher watcher(dir.path(), c.args);
    ASSERT_TRUE(watcher.waitForLine(kWatching));
    fs::remove_all(dir.path() / c.folder);
    ASSERT_TRUE(watcher.waitForLine("removed " + c.folder + "; watching for it to come back"));
    dir.write(c.source, kOtherGood);
    std::optional<std::string> back = watcher.waitForLine("rebuilt " + c.output);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->ends_with("watching " + c.folder + " again\nrebuilt " + c.output + "\n"))
        << *back;
    EXPECT_EQ(orvtest::readFile(dir.path() / c.output), orvOutput(kOtherGood));
    saveByRename(dir.path() / c.source, "x = 5;");
    ASSERT_TRUE(watcher.waitForLine("rebuilt " + c.output));
    EXPECT_EQ(orvtest::readFile(dir.path() / c.output), orvOutput("x = 5;"));
    EXPECT_EQ(watcher.interrupt(), 0);
  }
}

// A write that failed is tried again, after a short while or on the next change of any file,
// without its source changing.
TEST(OrvcWatch, TriesAFailedWriteAgain) {
  orvtest::ScratchDir dir;
  dir.write("src/sub/a.orv", kGood);
  dir.write("src/b.orv", kOtherGood);
  // A file where the output's folder should be.
  dir.write("out/sub", "in the way");
  Watcher watcher(dir.path(), {"--watch", "src", "-o", "out"});
  std::optional<std::string> start = watcher.waitForLine(kWatching);
  ASSERT_TRUE(start);
  EXPECT_NE(start->find("orvc: cannot write 'out/sub/a.sqf': Not a directory\n"), std::string::npos)
      << *start;
  fs::remove(dir.path() / "out/sub");
  ASSERT_TRUE(watcher.waitForLine("rebuilt out/sub/a.sqf"));
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/sub/a.sqf"), orvOutput(kGood));

  fs::remove_all(dir.path() / "out/sub");
  dir.write("out/sub", "in the way again");
  ASSERT_TRUE(watcher.waitForLine("failed src/sub/a.orv"));
  fs::remove(dir.path() / "out/sub");
  dir.write("src/b.orv", "b = 2;");
  ASSERT_TRUE(watcher.waitForLine("rebuilt out/sub/a.sqf"));
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/sub/a.sqf"), orvOutput(kGood));
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/b.sqf"), orvOutput("b = 2;"));
  EXPECT_EQ(watcher.interrupt(), 0);
}

// A source in a folder that cannot be watched (here one that cannot be read, only passed
// through) is still compiled, and reported as not watched; the rest of the watch goes on.
TEST(OrvcWatch, CompilesWhatItCannotWatchAndSaysSo) {
  if (!nobodyCanRun(ORVC_BINARY)) GTEST_SKIP() << "the user nobody cannot run " << ORVC_BINARY;
  orvtest::ScratchDir dir;
  dir.write("locked/a.orv", kGood);
  dir.write("lib/b.orv", kOtherGood);
  fs::create_directories(dir.path() / "out");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir.path() / "out").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir.path() / "locked").c_str(), 0311), 0);
  Watcher watcher(dir.path(), {"--watch", "locked/a.orv", "lib/b.orv", "-o", "out"}, true);
  std::optional<std::string> start = watcher.waitForLine(kWatching);
  ASSERT_TRUE(start);
  EXPECT_EQ(*start,
            "orvc: cannot watch 'locked': Permission denied; its sources are compiled now but not "
            "watched\n2 files compiled, 0 failed\n" +
                kWatching + "\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/a.sqf"), orvOutput(kGood));
  dir.write("lib/b.orv", "b = 2;");
  ASSERT_TRUE(watcher.waitForLine("rebuilt out/b.sqf"));
  EXPECT_EQ(watcher.interrupt(), 0);
}

}  // namespace
