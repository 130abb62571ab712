// orvc in a build: outputs that are never an input, never written twice and never rewritten for
// nothing, several inputs and lists of them, and the options that scripts and build tools use.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;

using orvtest::runOrvcWithoutWarnings;

using orvtest::orvOutput;

// Every file below `root` by relative path, with its contents (links read through), and every
// link with the path it holds: what a run may not change when it refuses to start.
std::map<std::string, std::string> tree(const fs::path& root) {
  // An ordered map makes two snapshots equal exactly when names and contents agree, whatever order
  // the directory was walked in. Folders themselves add no entry, so a run that only made an empty
  // folder would compare equal.
  std::map<std::string, std::string> files;
  // The iterator does not descend into links to folders by default. That matters for a link such
  // as `here`, which points at its own folder and would otherwise be walked in circles.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) files[name + " ->"] = fs::read_symlink(entry.path()).string();
    if (entry.is_regular_file()) files[name] = orvtest::readFile(entry.path());
  }
  return files;
}

// Text without a line feed comes back whole, because `find` then gives `npos` and `substr` takes
// everything up to the end.
std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// Sources whose engine SQF is the literal text orv prints, so that orv can tell what orvc writes.
const std::string kGood = "var x = 1;\nif x { hint(\"it is\none\"); } else { f(x); }\n";
const std::string kOtherGood = "func twice() { b = a * 2; }\n";
const std::string kBad = "var x = 1;\nf(a)(b);\n";

// Covers the ways an output can turn out to be an input: the same path, a symbolic link, a linked
// folder, a hard link, and clashes within a folder or a list. In each case the run must end with
// status 2 and one message, and leave the folder as it was.
TEST(OrvcBuild, NeverWritesOntoAnInput) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    // Holds only the middle of the message; the `orvc: error: ` prefix and the line feed are added
    // in the comparison.
    std::string err;
  };
  const Case cases[] = {
      {"a file onto itself", {"self.orv", "-o", "self.orv"}, "output 'self.orv' is the input file"},
      {"a file through a link to it",
       {"self.orv", "-o", "link.sqf"},
       "output 'link.sqf' is the input file"},
      {"a file through a link to its folder",
       {"self.orv", "--output", "here/self.orv"},
       "output 'here/self.orv' is the input file"},
      {"a file onto a second name of it",
       {"self.orv", "-o", "hard.sqf"},
       "output 'hard.sqf' is the input file"},
      {"a folder whose output is a link to another source",
       {"src", "-o", "out"},
       "output 'out/a.sqf' is the input file 'src/b.orv'"},
      {"a folder whose output beside a source is a link to it",
       {"side"},
       "output 'side/a.sqf' is the input file"},
      {"a list with a source named like its output",
       {"self.orv", "named.sqf"},
       "output 'named.sqf' is the input file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so nothing an earlier run did can affect the next one.
    orvtest::ScratchDir dir;
    fs::path self = dir.write("self.orv", kGood);
    fs::create_symlink("self.orv", dir.path() / "link.sqf");
    // Points at the folder it lies in, so `here/self.orv` and `self.orv` are one file although the
    // paths differ.
    fs::create_symlink(".", dir.path() / "here");
    // A hard link has nothing to resolve: both names are equally real and share an inode.
    // Comparing resolved paths would miss this case; it takes the identity of the file.
    fs::create_hard_link(self, dir.path() / "hard.sqf");
    // The extension of this input is already `.sqf`, so the output placed beside it has the very
    // same name.
    dir.write("named.sqf", kOtherGood);
    // A source that does not translate: a run that translated anything would report it.
    dir.write("src/a.orv", kGood);
    // The target of `out/a.sqf` below. Translating `src/a.orv` into `out` would write through that
    // link onto this source, which is why the message names two different files.
    dir.write("src/b.orv", kOtherGood);
    dir.write("src/c.orv", kBad);
    fs::create_directories(dir.path() / "out");
    // A relative link target is resolved from the folder that holds the link, here `out`, hence
    // the leading `..`.
    fs::create_symlink("../src/b.orv", dir.path() / "out/a.sqf");
    dir.write("side/a.orv", kGood);
    // Does for the `side` case what `src/c.orv` does for `src`: its parse error would show up in
    // the output if translation had begun.
    dir.write("side/z.orv", kBad);
    fs::create_symlink("a.orv", dir.path() / "side/a.sqf");
    // Taken after the last setup step, so any difference found later comes from the run itself.
    const std::map<std::string, std::string> before = tree(dir.path());

    orvtest::RunResult result = runOrvcWithoutWarnings(dir, c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The whole text is compared, so a parse error from one of the bad sources, or a summary line,
    // would fail here too.
    EXPECT_EQ(result.err, "orvc: error: " + c.err + "\n");
    EXPECT_EQ(tree(dir.path()), before);
  }
}

// Standard input that is the output file, as a shell redirection makes it.
TEST(OrvcBuild, NeverWritesOntoTheFileOnStandardInput) {
  orvtest::ScratchDir dir;
  dir.write("self.orv", kGood);
  orvtest::RunOptions options;
  // The argument after the script becomes `$0`, which passes the program's path without quoting it
  // into the script. `exec` replaces the shell, so the status checked below is that of orvc.
  options.args = {"-c", "exec \"$0\" --stdin-name=self.orv -o self.orv < self.orv", ORVC_BINARY};
  options.workdir = dir.path();
  orvtest::RunResult result = orvtest::run("/bin/sh", options);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "orvc: error: output 'self.orv' is the input file\n");
  // Opening the output for writing would have emptied the file before it was read, so intact
  // contents show that the check came first.
  EXPECT_EQ(orvtest::readFile(dir.path() / "self.orv"), kGood);
}

TEST(OrvcBuild, AnOutputFileGetsTheFoldersItNeeds) {
  orvtest::ScratchDir dir;
  dir.write("init.orv", kGood);
  // The two paths share no folder, so the second run cannot profit from what the first one made.
  // They need two and three new levels.
  for (std::string output : {"build/deep/init.sqf", "other/deeper/still/init.sqf"}) {
    SCOPED_TRACE(output);
    orvtest::RunResult result = runOrvcWithoutWarnings(dir, {"init.orv", "-o", output});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(orvtest::readFile(dir.path() / output), orvOutput(kGood));
  }
  // A folder cannot be made below a file: the run says so.
  orvtest::RunResult result =
      runOrvcWithoutWarnings(dir, {"init.orv", "-o", "init.orv/deep/init.sqf"});
  // A failure to write gives status 2, unlike a source that does not translate, which gives 1.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "orvc: cannot write 'init.orv/deep/init.sqf': Not a directory\n");
}

// The two values catch different things: a new inode shows that the file was replaced, a new time
// that it was written in place.
struct FileState {
  ino_t inode = 0;
  fs::file_time_type modified;
};
// A missing file is recorded as a failure by the `stat` check, and then `last_write_time` throws,
// so no made-up state is returned.
FileState stateOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return {info.st_ino, fs::last_write_time(path)};
}

// An output that already holds the new text keeps its inode and modification time; one whose text
// changes, even to another of the same size, is replaced by a new file. The outputs are set to an
// old time first, so that no clock's resolution matters.
TEST(OrvcBuild, AnUnchangedOutputIsLeftAlone) {
  // One way of calling orvc on the same two sources, with the outputs it should produce. The order
  // of `outputs` matters: the first must belong to `src/a.orv`.
  struct Way {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> outputs;  // the first one's source changes between the runs
  };
  const Way ways[] = {
      {"a file", {"src/a.orv", "-o", "out/a.sqf"}, {"out/a.sqf"}},
      {"a folder", {"src", "-o", "out"}, {"out/a.sqf", "out/sub/b.sqf"}},
      {"a folder beside its sources", {"src"}, {"src/a.sqf", "src/sub/b.sqf"}},
      {"a list", {"src/a.orv", "src/sub/b.orv", "-o", "out"}, {"out/a.sqf", "out/b.sqf"}},
  };
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    orvtest::ScratchDir dir;
    dir.write("src/a.orv", "x = 1;");
    dir.write("src/sub/b.orv", kOtherGood);
    // The steps that follow need the outputs to exist, so a failure here ends the whole test,
    // including the ways not yet tried.
    ASSERT_EQ(runOrvcWithoutWarnings(dir, way.args).status, 0);
    std::map<std::string, FileState> before;
    for (const std::string& output : way.outputs) {
      fs::last_write_time(dir.path() / output, longAgo);
      // Read back after the time is set, so the state describes the aged file and not the fresh
      // one.
      before[output] = stateOf(dir.path() / output);
    }
    // Same arguments and same sources: the outputs must be recognised as up to date from their
    // contents.
    ASSERT_EQ(runOrvcWithoutWarnings(dir, way.args).status, 0);
    for (const std::string& output : way.outputs) {
      FileState after = stateOf(dir.path() / output);
      EXPECT_EQ(after.inode, before[output].inode) << output;
      EXPECT_TRUE(after.modified == longAgo) << output;
    }

    // As long as the earlier text `x = 1;`, so comparing sizes alone would not notice the change.
    // `src/sub/b.orv` stays as it is.
    dir.write("src/a.orv", "x = 2;");
    orvtest::RunResult changed = runOrvcWithoutWarnings(dir, way.args);
    ASSERT_EQ(changed.status, 0);
    for (const std::string& output : way.outputs) {
      FileState after = stateOf(dir.path() / output);
      // True for the output of `src/a.orv` alone. The two checks below then work in both
      // directions: that file must have a new inode and time, while the other must still have the
      // old ones.
      bool replaced = output == way.outputs.front();
      // `before` still serves, since the second run was shown to keep the inodes. A file that was
      // deleted and then created again might get its old number back, so the check counts on the
      // new file existing beside the old one for a moment.
      EXPECT_EQ(after.inode != before[output].inode, replaced) << output;
      EXPECT_EQ(after.modified != longAgo, replaced) << output;
    }
    EXPECT_EQ(orvtest::readFile(dir.path() / way.outputs.front()), orvOutput("x = 2;"));
  }
}

TEST(OrvcBuild, CompilesSeveralInputs) {
  orvtest::ScratchDir dir;
  dir.write("init.orv", kGood);
  dir.write("ai/patrol.orv", kOtherGood);
  dir.write("ai/sub/deep.orv", kGood);
  // Lies in a folder that is given as an input, but is not a source: it must be missing from both
  // the count and the output tree.
  dir.write("ai/notes.txt", "not a source");
  dir.write("more/extra.orv", kOtherGood);

  // Into one folder: a file by its name, a folder's files by their paths below it.
  orvtest::RunResult into =
      runOrvcWithoutWarnings(dir, {"init.orv", "ai", "more/extra.orv", "-o", "build"});
  EXPECT_EQ(into.status, 0);
  EXPECT_EQ(into.out, "");
  // Four are `init.orv`, the two sources below `ai`, and `more/extra.orv`.
  EXPECT_EQ(into.err, "4 files compiled, 0 failed\n");
  const std::map<std::string, std::string> expected = {
      {"init.sqf", orvOutput(kGood)},
      {"patrol.sqf", orvOutput(kOtherGood)},
      {"sub/deep.sqf", orvOutput(kGood)},
      {"extra.sqf", orvOutput(kOtherGood)},
  };
  // Comparing the whole tree also rules out extra files. The name of the input folder is dropped,
  // so `ai/sub/deep.orv` becomes `sub/deep.sqf`.
  EXPECT_EQ(tree(dir.path() / "build"), expected);

  // Without -o each .sqf goes next to its source, also for a list of one.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"init.orv", "more/extra.orv"}, {"@one.txt"}}) {
    SCOPED_TRACE(args.front());
    // Separate from `dir` and new for each call, so the list run cannot pass on an `extra.sqf`
    // left by the run before it.
    orvtest::ScratchDir beside;
    beside.write("init.orv", kGood);
    beside.write("more/extra.orv", kOtherGood);
    beside.write("one.txt", "more/extra.orv\n");
    orvtest::RunResult result = runOrvcWithoutWarnings(beside, args);
    EXPECT_EQ(result.status, 0);
    // A single source named directly is printed when there is no `-o`; one that comes from a list
    // is written to a file, so nothing may appear here.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(orvtest::readFile(beside.path() / "more/extra.sqf"), orvOutput(kOtherGood));
    // Two arguments mean the run that names `init.orv`. The list holds only `more/extra.orv`, so
    // the other run must not produce `init.sqf`.
    EXPECT_EQ(fs::exists(beside.path() / "init.sqf"), args.size() == 2);
  }

  // A source that fails, and an input that is not there, stop nothing else.
  dir.write("bad.orv", kBad);
  orvtest::RunResult failing =
      runOrvcWithoutWarnings(dir, {"bad.orv", "init.orv", "-o", "failing"});
  EXPECT_EQ(failing.status, 1);
  // Only the first line and the ending are compared, which leaves room for further detail about
  // the error in between.
  EXPECT_EQ(firstLine(failing.err), "bad.orv:2:5: error: Parse error, expected ';' but was '('");
  EXPECT_TRUE(failing.err.ends_with("\n1 file compiled, 1 failed\n")) << failing.err;
  EXPECT_EQ(orvtest::readFile(dir.path() / "failing/init.sqf"), orvOutput(kGood));
  orvtest::RunResult missing =
      runOrvcWithoutWarnings(dir, {"missing.orv", "init.orv", "-o", "missing"});
  // An input that cannot be read raises the status to 2, and the summary does not count it as
  // failed: it stays at `1 file compiled, 0 failed`.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "orvc: cannot read 'missing.orv': No such file or directory\n"
            "1 file compiled, 0 failed\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "missing/init.sqf"), orvOutput(kGood));
}

// The functions that one input of a run defines are called inside the expressions of every other,
// whichever way the inputs are given; a file compiled alone knows only its own.
TEST(OrvcBuild, TheFunctionsOfEveryInputAreCalledInTheOthers) {
  orvtest::ScratchDir dir;
  dir.write("src/lib/math.orv", "func Twice(_x) { return _x*2; }\n");
  dir.write("src/main.orv", "y = twice(half(8));\nfunc half(_x) { return _x/2; }\n");
  dir.write("list.txt", "src/lib/math.orv\nsrc/main.orv\n");
  const std::string run =
      "half = {\nparams [\"_x\"];\n_x/2;\n};\ny = ([([8] call half)] call twice);\n\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"src", "-o", "folder"},
                                             {"src/main.orv", "src/lib/math.orv", "-o", "files"},
                                             {"@list.txt", "-o", "listed"}}) {
    SCOPED_TRACE(args.front());
    orvtest::RunResult result = runOrvcWithoutWarnings(dir, args);
    EXPECT_EQ(result.status, 0) << result.err;
    fs::path out = dir.path() / args.back();
    EXPECT_EQ(orvtest::readFile(out / "main.sqf"), run);
    EXPECT_EQ(orvtest::readFile(out / (args.front() == "src" ? "lib/math.sqf" : "math.sqf")),
              "Twice = {\nparams [\"_x\"];\n_x*2;\n};\n\n");
  }
  orvtest::RunResult alone = runOrvcWithoutWarnings(dir, {"src/main.orv"});
  EXPECT_EQ(alone.out, "half = {\nparams [\"_x\"];\n_x/2;\n};\ny = twice(([8] call half));\n\n");
  // With --indent the settled text is indented, --check writes nothing; --literal reads an
  // assignment's value as one token, and fails.
  orvtest::RunResult indented = runOrvcWithoutWarnings(dir, {"--indent", "src", "-o", "indented"});
  EXPECT_EQ(indented.status, 0);
  EXPECT_EQ(
      orvtest::readFile(dir.path() / "indented/main.sqf"),
      "half = {\n    params [\"_x\"];\n    _x/2;\n};\ny = ([([8] call half)] call twice);\n\n");
  EXPECT_EQ(runOrvcWithoutWarnings(dir, {"--check", "src", "-o", "checked"}).status, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "checked/main.sqf"));
  EXPECT_EQ(runOrvcWithoutWarnings(dir, {"--literal", "src", "-o", "literal"}).status, 1);
  EXPECT_FALSE(fs::exists(dir.path() / "literal/main.sqf"));
}

// The warnings about calls know the run's functions: a function of another input is no unknown
// function, in a folder, in a list of files or in an @LIST, and a call of it counts its arguments;
// compiled alone, the file does not know it. A misspelt name is unknown, with the nearest function
// of the run.
TEST(OrvcBuild, TheWarningsAboutCallsKnowEveryInputsFunctions) {
  orvtest::ScratchDir dir;
  dir.write("src/lib/math.orv", "func twice(_x) {\n    return _x*2;\n}\n");
  dir.write("src/main.orv", "var _a = twice(2);\nvar _b = twicee(3);\nvar _c = twice(1, 2);\n");
  dir.write("list.txt", "src/lib/math.orv\nsrc/main.orv\n");
  const std::string misspelt =
      "src/main.orv:2:10: warning: 'twicee' is neither a function of the run nor an SQF command: "
      "'twicee (…)' is a syntax error in the engine [-Wunknown-function]\n"
      "var _b = twicee(3);\n         ^\n"
      "src/main.orv:2:10: note: the nearest function is 'twice'\n"
      "src/main.orv:3:10: warning: 'twice' takes 1 argument (_x), this call passes 2 "
      "[-Warguments]\n"
      "var _c = twice(1, 2);\n         ^\n"
      "src/main.orv:3:10: note: 'twice' is defined in src/lib/math.orv\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"src", "-o", "folder"},
                                             {"src/main.orv", "src/lib/math.orv", "-o", "files"},
                                             {"@list.txt", "-o", "listed"}}) {
    SCOPED_TRACE(args.front());
    orvtest::RunResult result = orvtest::runOrvc(dir, args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, misspelt + "2 files compiled, 0 failed, 2 warnings\n");
  }
  orvtest::RunResult alone = orvtest::runOrvc(dir, {"src/main.orv", "-o", "main.sqf"});
  EXPECT_NE(alone.err.find("'twice' is neither a function of the run"), std::string::npos)
      << alone.err;
}

// The run finds its inputs' functions at a glance before translating; where the glance is wrong
// (a definition in a comment, one split by a comment, one in a source that fails), the SQF is still
// what the inputs' translations say.
TEST(OrvcBuild, TheRunsFunctionsAreThoseTranslationFinds) {
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", "/* func helper(_x) { } */\nfunc other() { }\n");
  dir.write("src/b.orv", "y = helper(1) + split(2) + broken(3) + other();\n");
  dir.write("src/c.orv", "func split /* its list: */ (_x) { return _x; }\n");
  dir.write("src/d.orv", "func broken(_a) {\n");
  dir.write("src/e.orv", "w = other(1);\n");
  orvtest::RunResult result = runOrvcWithoutWarnings(dir, {"src", "-o", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.ends_with("4 files compiled, 1 failed\n")) << result.err;
  fs::path out = dir.path() / "out";
  EXPECT_EQ(orvtest::readFile(out / "b.sqf"),
            "y = helper(1)+([2] call split)+broken(3)+([] call other);\n\n");
  EXPECT_EQ(orvtest::readFile(out / "e.sqf"), "w = ([1] call other);\n\n");
  EXPECT_FALSE(fs::exists(out / "d.sqf"));
}

// An input that is a pipe gives its text once: the run reads it only to translate it (a glance
// first would leave the translation nothing), and its functions are still called in the others.
TEST(OrvcBuild, APipeAmongTheInputsIsReadOnce) {
  orvtest::ScratchDir dir;
  dir.write("src/main.orv", "y = twice(4);\n");
  const fs::path pipe = dir.path() / "lib.orv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0) << std::strerror(errno);
  const std::string text = "func twice(_x) { return _x*2; }\n";
  std::thread writer([&pipe, &text] {
    // Without a reader a non-blocking open fails with ENXIO; the run opens it in a moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int fd;
    while ((fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    for (size_t at = 0; at < text.size();) {
      ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
      if (wrote <= 0) break;
      at += static_cast<size_t>(wrote);
    }
    ::close(fd);
  });
  orvtest::RunResult result = runOrvcWithoutWarnings(dir, {"lib.orv", "src", "-o", "out"});
  writer.join();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/lib.sqf"),
            "twice = {\nparams [\"_x\"];\n_x*2;\n};\n\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "out/main.sqf"), "y = ([4] call twice);\n\n");
}

// `-o -` is standard output, as `-` is standard input; it takes one input's SQF.
TEST(OrvcBuild, DashAsTheOutputIsStandardOutput) {
  orvtest::ScratchDir dir;
  dir.write("init.orv", kGood);
  dir.write("src/a.orv", kGood);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"init.orv", "-o", "-"}, {"--output=-", "-"}}) {
    orvtest::RunOptions options;
    options.input = kGood;
    orvtest::RunResult result = runOrvcWithoutWarnings(dir, args, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, orvOutput(kGood));
    EXPECT_FALSE(fs::exists(dir.path() / "-"));
  }
  struct Refused {
    std::vector<std::string> args;
    std::string err;
  };
  const Refused refused[] = {
      {{"src", "-o", "-"},
       "orvc: '-o -' writes one input's SQF to standard output; a folder or several inputs write "
       "files; try 'orvc --help'\n"},
      {{"init.orv", "src/a.orv", "-o", "-"},
       "orvc: '-o -' writes one input's SQF to standard output; a folder or several inputs write "
       "files; try 'orvc --help'\n"},
      {{"--watch", "init.orv", "-o", "-"},
       "orvc: option '--watch' writes files, not standard output ('-o -'); try 'orvc --help'\n"},
  };
  for (const Refused& test : refused) {
    orvtest::RunResult result = runOrvcWithoutWarnings(dir, test.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, test.err);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "-"));
}

// The clash has to be found from the planned outputs before translation starts, so the run reports
// one pair, in the order the inputs were given, and leaves even an earlier output untouched.
TEST(OrvcBuild, TwoInputsForOneOutputAreAUsageErrorAndNothingIsWritten) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"two files of one name",
       {"a/x.orv", "b/x.orv", "-o", "out"},
       "orvc: 'a/x.orv' and 'b/x.orv' would both write 'out/x.sqf'; try 'orvc --help'\n"},
      {"a folder's file and a file",
       {"src", "b/x.orv", "-o", "out"},
       "orvc: 'src/x.orv' and 'b/x.orv' would both write 'out/x.sqf'; try 'orvc --help'\n"},
      {"two folders into one",
       {"a", "src", "-o", "out"},
       "orvc: 'a/x.orv' and 'src/x.orv' would both write 'out/x.sqf'; try 'orvc --help'\n"},
      {"an output that is a link to another output",
       {"a/x.orv", "c/x.orv"},
       "orvc: 'a/x.orv' and 'c/x.orv' would both write 'c/x.sqf'; try 'orvc --help'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::ScratchDir dir;
    dir.write("a/x.orv", kGood);
    // Gives the link in `c` an existing target, and its text would show if a refused run had
    // written anyway.
    dir.write("a/x.sqf", "an earlier output");
    dir.write("b/x.orv", kOtherGood);
    dir.write("c/x.orv", kOtherGood);
    // Makes the outputs of `a/x.orv` and `c/x.orv` one file although their paths differ. The
    // message uses the path of the link, `c/x.sqf`.
    fs::create_symlink("../a/x.sqf", dir.path() / "c/x.sqf");
    dir.write("src/x.orv", kOtherGood);
    // Its parse error would appear in the cases that take `src` if anything were translated before
    // the clash was found.
    dir.write("src/y.orv", kBad);
    const std::map<std::string, std::string> before = tree(dir.path());
    orvtest::RunResult result = runOrvcWithoutWarnings(dir, c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(tree(dir.path()), before);
  }
  // The same source named twice, by other paths or through a linked folder, is compiled once.
  orvtest::ScratchDir dir;
  dir.write("a/x.orv", kGood);
  fs::create_symlink("a", dir.path() / "alias");
  orvtest::RunResult twice =
      runOrvcWithoutWarnings(dir, {"a/x.orv", "./a/x.orv", "a", "-o", "out"});
  EXPECT_EQ(twice.status, 0);
  // The three arguments, two spellings of the file and the folder that holds it, come down to one
  // source, so this is neither a clash nor three compilations.
  EXPECT_EQ(twice.err, "1 file compiled, 0 failed\n");
  // So is one named through a linked folder further down, or through "..", before any output
  // exists that its identity could give away.
  fs::create_directories(dir.path() / "deep/b");
  fs::create_symlink("../a", dir.path() / "deep/alias");
  orvtest::RunResult deeper =
      runOrvcWithoutWarnings(dir, {"a/x.orv", "deep/alias/x.orv", "deep/b/../../a/x.orv"});
  EXPECT_EQ(deeper.status, 0);
  EXPECT_EQ(deeper.err, "1 file compiled, 0 failed\n");
  // Here both inputs are folders, one of them a link to the other, and `a/x.sqf` already exists
  // from the run above.
  orvtest::RunResult linked = runOrvcWithoutWarnings(dir, {"a", "alias"});
  EXPECT_EQ(linked.status, 0);
  EXPECT_EQ(linked.err, "1 file compiled, 0 failed\n");
  EXPECT_EQ(orvtest::readFile(dir.path() / "a/x.sqf"), orvOutput(kGood));
}

TEST(OrvcBuild, ResponseFilesListInputs) {
  orvtest::ScratchDir dir;
  dir.write("init.orv", kGood);
  dir.write("ai/patrol.orv", kOtherGood);
  dir.write("with space/x.orv", kGood);
  // The leading `@` is part of the file name, which tests where that character means a list and
  // where it does not.
  dir.write("@odd.orv", kOtherGood);
  // CR LF line ends, blank lines, a line of blanks and no line feed at the end.
  dir.write("list.txt", "\r\nai\r\n\n   \t\nwith space/x.orv\r\n\n@odd.orv");
  orvtest::RunResult result = runOrvcWithoutWarnings(dir, {"init.orv", "@list.txt", "-o", "build"});
  EXPECT_EQ(result.status, 0);
  // `init.orv` comes from the command line, the other three from the list: `ai` gives
  // `patrol.orv`, the space inside `with space/x.orv` is kept, and `@odd.orv` is taken as a path,
  // not as another list.
  EXPECT_EQ(result.err, "4 files compiled, 0 failed\n");
  const std::map<std::string, std::string> expected = {
      {"init.sqf", orvOutput(kGood)},
      {"patrol.sqf", orvOutput(kOtherGood)},
      {"x.sqf", orvOutput(kGood)},
      {"@odd.sqf", orvOutput(kOtherGood)},
  };
  EXPECT_EQ(tree(dir.path() / "build"), expected);

  // After "--" an argument that starts with '@' is a path.
  orvtest::RunResult literal = runOrvcWithoutWarnings(dir, {"--", "@odd.orv"});
  EXPECT_EQ(literal.status, 0);
  // A single path without `-o` goes to standard output, so the text is looked for there and not in
  // a file.
  EXPECT_EQ(literal.out, orvOutput(kOtherGood));

  orvtest::RunResult missing = runOrvcWithoutWarnings(dir, {"@missing.txt", "-o", "nothing"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "orvc: cannot read 'missing.txt': No such file or directory\n");
  // A list that cannot be read stops the run before the output folder is made, unlike a missing
  // source, which lets the others go on.
  EXPECT_FALSE(fs::exists(dir.path() / "nothing"));

  // Inside a list `-` still means standard input, and it is refused even as the sole entry,
  // because a list counts as several inputs.
  dir.write("stdin.txt", "-\n");
  orvtest::RunResult stdinListed = runOrvcWithoutWarnings(dir, {"@stdin.txt"});
  EXPECT_EQ(stdinListed.status, 2);
  EXPECT_EQ(stdinListed.err,
            "orvc: standard input ('-') cannot be one of several inputs; try 'orvc --help'\n");

  // An empty list compiles nothing, and says so.
  dir.write("empty.txt", "\n");
  orvtest::RunResult empty = runOrvcWithoutWarnings(dir, {"@empty.txt"});
  // Having nothing to do is a success, so a script that generates its list need not treat an empty
  // one specially.
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.err, "0 files compiled, 0 failed\n");
}

TEST(OrvcBuild, QuietLeavesOutTheSummaryLineOnly) {
  orvtest::ScratchDir dir;
  dir.write("src/a.orv", kGood);
  dir.write("src/b.orv", kBad);
  for (std::string quiet : {"-q", "--quiet"}) {
    SCOPED_TRACE(quiet);
    // The reference run has its own output folder, so `out` is still untouched when the quiet run
    // starts in the first round.
    orvtest::RunResult loud = runOrvcWithoutWarnings(dir, {"src", "-o", "loud"});
    orvtest::RunResult result = runOrvcWithoutWarnings(dir, {quiet, "src", "-o", "out"});
    EXPECT_EQ(result.status, 1);
    // Putting the summary back must give the loud text exactly; this shows that nothing else was
    // left out and that the status is still 1.
    EXPECT_EQ(result.err + "1 file compiled, 1 failed\n", loud.err);
    EXPECT_EQ(firstLine(result.err), "src/b.orv:2:5: error: Parse error, expected ';' but was '('");
    EXPECT_EQ(orvtest::readFile(dir.path() / "out/a.sqf"), orvOutput(kGood));
    // Once more with `out/a.sqf` already up to date: the error of the bad source must be reported
    // again.
    EXPECT_EQ(runOrvcWithoutWarnings(dir, {quiet, "src", "-o", "out"}).err, result.err);
  }
  // With both sources good there is no error left to print, so the quiet run must be silent.
  dir.write("src/b.orv", kOtherGood);
  orvtest::RunResult good = runOrvcWithoutWarnings(dir, {"-q", "src", "-o", "out"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
}

TEST(OrvcBuild, StandardInputIsReportedByTheNameGiven) {
  orvtest::ScratchDir dir;
  orvtest::RunOptions bad;
  bad.input = kBad;
  // The first form gives no input at all and the second names it as `-`; both must read standard
  // input. They also cover the value apart from the option and joined to it.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--stdin-name", "scripts/init.orv"}, {"--stdin-name=scripts/init.orv", "-"}}) {
    SCOPED_TRACE(args.front());
    orvtest::RunResult result = runOrvcWithoutWarnings(dir, args, bad);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(firstLine(result.err),
              "scripts/init.orv:2:5: error: Parse error, expected ';' but was '('");
  }
  orvtest::RunOptions good;
  good.input = kGood;
  orvtest::RunResult result =
      runOrvcWithoutWarnings(dir, {"--stdin-name", "x.orv", "-o", "x.sqf"}, good);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(orvtest::readFile(dir.path() / "x.sqf"), orvOutput(kGood));
}

// Every option in its short and its long spelling, with its value joined or apart, gives the same
// run; the messages name the option as it was spelled.
TEST(OrvcBuild, OptionsInEverySpelling) {
  // Each inner group holds spellings of one and the same call. The first entry is the reference
  // for the rest of its group.
  const std::vector<std::vector<std::string>> sameRuns[] = {
      {{"init.orv", "-o", "a.sqf"},
       {"init.orv", "-oa.sqf"},
       {"init.orv", "--output", "a.sqf"},
       {"--output=a.sqf", "init.orv"}},
      {{"src", "-o", "out", "-j", "2"},
       {"src", "-o", "out", "-j2"},
       {"src", "-o", "out", "--jobs", "2"},
       {"src", "-o", "out", "--jobs=2"}},
      {{"-h"}, {"--help"}},
      {{"-q", "src"}, {"--quiet", "src"}},
  };
  for (const std::vector<std::vector<std::string>>& runs : sameRuns) {
    orvtest::RunResult first;
    std::map<std::string, std::string> firstTree;
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(runs[i].front() + " " + runs[i].back());
      // Every spelling starts from the same three sources, so a later one cannot find outputs
      // already in place.
      orvtest::ScratchDir dir;
      dir.write("init.orv", kGood);
      dir.write("src/a.orv", kGood);
      dir.write("src/b/c.orv", kOtherGood);
      orvtest::RunResult result = runOrvcWithoutWarnings(dir, runs[i]);
      EXPECT_EQ(result.status, 0);
      if (i == 0) {
        first = result;
        // The three sources are part of this tree, so more than three entries means that outputs
        // were added. `-h` passes by what it prints, `-q src` by its two new files.
        firstTree = tree(dir.path());
        // Each run does something to check: it prints, or it writes files.
        EXPECT_TRUE(!result.out.empty() || firstTree.size() > 3) << firstTree.size();
      } else {
        EXPECT_EQ(result.out, first.out);
        EXPECT_EQ(result.err, first.err);
        EXPECT_EQ(tree(dir.path()), firstTree);
      }
    }
  }
  struct Mistake {
    std::vector<std::string> args;
    std::string err;
  };
  // `--output` as the last argument has no value, while `--output=` has an empty one, and the
  // messages differ. `-o` and `--output` count as one option when given twice, and a flag with a
  // value is reported as unknown, with its full text.
  const Mistake mistakes[] = {
      {{"init.orv", "--output"}, "orvc: option '--output' needs a value; try 'orvc --help'\n"},
      {{"init.orv", "--output="}, "orvc: option '--output' needs a path; try 'orvc --help'\n"},
      {{"init.orv", "-o", "a.sqf", "--output", "b.sqf"},
       "orvc: option '--output' given twice; try 'orvc --help'\n"},
      {{"src", "--jobs=0"},
       "orvc: option '--jobs' needs a whole number from 1, not '0'; try 'orvc --help'\n"},
      {{"src", "--jobs", "many"},
       "orvc: option '--jobs' needs a whole number from 1, not 'many'; try 'orvc --help'\n"},
      {{"--stdin-name"}, "orvc: option '--stdin-name' needs a value; try 'orvc --help'\n"},
      {{"--stdin-name="}, "orvc: option '--stdin-name' needs a name; try 'orvc --help'\n"},
      {{"--outputs", "a.sqf"}, "orvc: unknown option '--outputs'; try 'orvc --help'\n"},
      {{"--quiet=yes"}, "orvc: unknown option '--quiet=yes'; try 'orvc --help'\n"},
  };
  for (const Mistake& mistake : mistakes) {
    SCOPED_TRACE(mistake.args.back());
    orvtest::ScratchDir dir;
    // There is no `src` here, yet the cases that name it expect a message about `--jobs`: options
    // are checked before inputs are looked up.
    dir.write("init.orv", kGood);
    orvtest::RunResult result = runOrvcWithoutWarnings(dir, mistake.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, mistake.err);
  }
}

TEST(OrvcBuild, HelpListsEveryOption) {
  orvtest::ScratchDir dir;
  orvtest::RunResult help = runOrvcWithoutWarnings(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"-o PATH, --output PATH", "-j N, --jobs N", "-q, --quiet", "--watch", "--stdin-name NAME",
        "--indent", "--listings", "-h, --help", "--version", "\n  --  ", "@LIST"}) {
    // A bare `--` would be found inside any long option, so that entry is searched for together
    // with its line start and the spaces around it.
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
