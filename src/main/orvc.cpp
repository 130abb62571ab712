// orvc: compiles Orv source files into SQF, for real projects. A file goes to standard output or
// to the file named by -o; a folder is compiled file by file into a folder of .sqf files, on every
// core. Failure reports go to standard error; the exit status says how the run went.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "orv/diagnostics.h"
#include "orv/failure.h"
#include "orv/indent.h"
#include "orv/output.h"
#include "orv/parser.h"
#include "orv/sourceFile.h"
#include "orv/tokenizer.h"

#ifndef ORV_VERSION
#define ORV_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kAllTranslated = 0;
constexpr int kTranslationFailed = 1;
constexpr int kTrouble = 2;  // a usage error, an unreadable input or an unwritable output

constexpr std::string_view kStdinName = "<stdin>";
// A translation recurses once per open body, and bodies may nest 10,000 deep: translations run on
// threads with a stack well above the usual 8 MiB of the main thread, so that neither a small
// stack limit nor a sanitizer's larger frames end the run.
constexpr size_t kWorkerStack = size_t{64} << 20;

constexpr std::string_view kUsage =
    "Usage: orvc [OPTIONS] FILE.orv [-o OUT.sqf]\n"
    "       orvc [OPTIONS] SRC_DIR [-o OUT_DIR]\n"
    "       orvc [OPTIONS] [-] [-o OUT.sqf]\n"
    "\n"
    "Translates Orv source into SQF. The SQF of a file goes to standard output, or to\n"
    "OUT.sqf. For a folder, every *.orv below SRC_DIR becomes a .sqf file with the same\n"
    "relative path below OUT_DIR (next to its source when -o is not given); folders are\n"
    "created as needed and the files are translated on every core. With '-', or with no\n"
    "input while standard input is not a terminal, the source is read from standard input.\n"
    "An output file is replaced only once its new text is complete: a failed run leaves\n"
    "the previous one as it was.\n"
    "\n"
    "Options:\n"
    "  -o PATH     write to PATH: the .sqf file, or the output folder for a source folder\n"
    "  -j N        translate N files at a time (default: one per core)\n"
    "  --indent    indent the SQF by four spaces per open body\n"
    "  --listings  also write the CODE and TOKENS listings to standard error\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Exit status: 0 when every input translated, 1 when an input failed to translate, 2 for\n"
    "a usage error, an input that cannot be read or an output that cannot be written.\n"
    "\n"
    "Examples:\n"
    "  orvc scripts/init.orv -o build/init.sqf\n"
    "  orvc --indent scripts -o build/scripts\n";

struct Options {
  std::optional<std::string> input;   // a file, a folder or "-"
  std::optional<std::string> output;  // -o
  unsigned jobs = 0;                  // 0: one per core
  bool indent = false;
  bool listings = false;
};

void say(std::string_view text) {
  orv::writeAll(2, {text});
}

std::string inQuotes(std::string_view path) {
  std::string text;
  text.reserve(path.size() + 2);
  text.append("'").append(path).append("'");
  return text;
}

std::string cannot(std::string_view what, std::string_view path, int error) {
  return "orvc: cannot " + std::string(what) + " " + inQuotes(path) + ": " + std::strerror(error) +
         "\n";
}

// Starts `count` threads running `work(argument)` on large stacks and waits for them all. When no
// thread can be started the work is done on the calling thread.
void runThreads(size_t count, void* (*work)(void*), void* argument) {
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setstacksize(&attributes, kWorkerStack);
  std::vector<pthread_t> threads;
  for (size_t i = 0; i < count; ++i) {
    pthread_t thread;
    if (::pthread_create(&thread, &attributes, work, argument) != 0) break;
    threads.push_back(thread);
  }
  ::pthread_attr_destroy(&attributes);
  if (threads.empty()) work(argument);
  for (pthread_t thread : threads) ::pthread_join(thread, nullptr);
}

// ---- The command line ---------------------------------------------------------------------------

struct UsageError {
  std::string message;
};

std::optional<unsigned> parseJobs(std::string_view text) {
  unsigned jobs = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc() || end != text.data() + text.size() || jobs == 0) return std::nullopt;
  return jobs;
}

// What the arguments ask for, or a UsageError. Options and the input may come in any order; "--"
// ends the options.
Options parseArguments(int argc, char** argv, bool& help, bool& version) {
  Options options;
  bool optionsEnded = false;
  auto setInput = [&](std::string_view input) {
    if (options.input) {
      throw UsageError{"more than one input (" + inQuotes(*options.input) + " and " +
                       inQuotes(input) + ")"};
    }
    options.input = std::string(input);
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      setInput(arg);
      continue;
    }
    // An option that takes a value: "-o PATH" or "-oPATH".
    auto value = [&](std::string_view name) -> std::string_view {
      if (arg.size() > name.size()) return arg.substr(name.size());
      if (i + 1 >= argc) throw UsageError{"option '" + std::string(name) + "' needs a value"};
      return argv[++i];
    };
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--indent") {
      options.indent = true;
    } else if (arg == "--listings") {
      options.listings = true;
    } else if (arg.starts_with("-o")) {
      std::string_view path = value("-o");
      if (options.output) throw UsageError{"option '-o' given twice"};
      if (path.empty()) throw UsageError{"option '-o' needs a path"};
      options.output = std::string(path);
    } else if (arg.starts_with("-j")) {
      std::string_view count = value("-j");
      std::optional<unsigned> jobs = parseJobs(count);
      if (!jobs)
        throw UsageError{"option '-j' needs a whole number from 1, not " + inQuotes(count)};
      options.jobs = *jobs;
    } else {
      throw UsageError{"unknown option " + inQuotes(arg)};
    }
  }
  return options;
}

unsigned coreCount() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// ---- Writing output files whole -----------------------------------------------------------------

// Temporary files that exist right now, so that an interrupted run can remove them. Each is made
// and entered while its worker shares `creating`; the signal watcher holds it alone from the
// clean-up to the end of the process, so no file is made after the clean-up and none is missed.
// The list has a lock of its own, held only for a moment, so that workers create files at once.
std::shared_mutex creating;
std::mutex temporariesLock;
std::vector<std::string> temporaries;
std::atomic<unsigned> temporaryCounter{0};

int createTemporary(const std::string& target, std::string& temporary) {
  fs::path path(target);
  std::string folder = path.parent_path().string();
  std::string prefix = (folder.empty() ? "" : folder + "/") + "." + path.filename().string() +
                       ".orvc-" + std::to_string(::getpid()) + "-";
  std::shared_lock<std::shared_mutex> share(creating);
  for (;;) {
    temporary = prefix + std::to_string(temporaryCounter++);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::lock_guard<std::mutex> hold(temporariesLock);
      temporaries.push_back(temporary);
      return fd;
    }
    if (errno != EEXIST) return -errno;
  }
}

void forgetTemporary(const std::string& temporary, bool remove) {
  if (remove) ::unlink(temporary.c_str());
  std::lock_guard<std::mutex> hold(temporariesLock);
  auto found = std::find(temporaries.begin(), temporaries.end(), temporary);
  if (found != temporaries.end()) temporaries.erase(found);
}

// Writes `text` to `path` whole: a reader sees the previous file or the new one, never a part of
// one, and a failure leaves the previous file alone. The text goes to a temporary file in the same
// folder, which is then renamed over `path`. A path that names a device or a pipe is written
// directly, and a symbolic link is followed to the file it names. Returns 0 or an errno.
int writeWhole(const std::string& path, std::string_view text) {
  std::string target = path;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) {
      int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd < 0) return errno;
      int error = orv::writeAll(fd, {text});
      if (::close(fd) != 0 && error == 0) error = errno;
      return error;
    }
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved)) target = resolved;
    }
  }
  std::string temporary;
  int fd = createTemporary(target, temporary);
  if (fd < 0) return -fd;
  int error = orv::writeAll(fd, {text});
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  forgetTemporary(temporary, error != 0);
  return error;
}

// Makes SIGINT, SIGTERM and SIGHUP end the run only after the temporary files are removed: the
// signals are blocked in every thread, and one thread waits for them. Call before any other
// thread starts, so that they all inherit the mask.
void watchSignals() {
  static sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([] {
    int signal = 0;
    while (::sigwait(&signals, &signal) != 0) {
    }
    creating.lock();  // held until the end: no temporary file is made from now on
    temporariesLock.lock();
    for (const std::string& temporary : temporaries) ::unlink(temporary.c_str());
    ::signal(signal, SIG_DFL);
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
  }).detach();
}

// ---- Translating one source ---------------------------------------------------------------------

struct Translation {
  bool translated = false;
  std::string text;  // the SQF with its final line feed, or the failure report
};

// orvc's per-file step: a translation that fails is reported and the run goes on with the next
// file. A listing that cannot be written is trouble of the run, not of the source, and goes on up
// to compileOne (in a folder the listings are collected in memory and cannot fail).
Translation translate(std::string_view path, const orv::SourceFile& source, bool indent,
                      orv::Output& listings) {
  Translation result;
  orv::TokenList tokens;
  try {
    tokens = orv::Tokenize(source.text, listings);
    result.text = orv::Parse(tokens);
    if (indent) result.text = orv::indentOutput(result.text, tokens);
    result.text.push_back('\n');
    result.translated = true;
  } catch (const orv::Failure& failure) {
    if (failure.kind() == orv::FailureKind::WriteFailed) throw;
    result.text = orv::describeFailure(failure, {path, source.text, source.error});
  }
  return result;
}

// ---- One file or standard input -----------------------------------------------------------------

int compileOne(const Options& options) {
  bool fromStdin = *options.input == "-";
  std::string_view name = fromStdin ? kStdinName : std::string_view(*options.input);
  orv::SourceFile source =
      fromStdin ? orv::readSourceFd(0) : orv::readSourceFile(options.input->c_str());
  if (source.error != 0) {
    say(fromStdin
            ? "orvc: cannot read standard input: " + std::string(std::strerror(source.error)) + "\n"
            : cannot("read", name, source.error));
    return kTrouble;
  }
  orv::NullOutput noListings;
  orv::FdOutput standardError(2, "standard error");
  orv::Output& listings = options.listings ? static_cast<orv::Output&>(standardError) : noListings;
  Translation translation;
  try {
    translation = translate(name, source, options.indent, listings);
  } catch (const orv::Failure& failure) {
    say("orvc: " + failure.message() + "\n");
    return kTrouble;
  }
  if (!translation.translated) {
    say(translation.text);
    return kTranslationFailed;
  }
  if (!options.output) {
    if (int error = orv::writeAll(1, {translation.text})) {
      say("orvc: cannot write standard output: " + std::string(std::strerror(error)) + "\n");
      return kTrouble;
    }
    return kAllTranslated;
  }
  if (int error = writeWhole(*options.output, translation.text)) {
    say(cannot("write", *options.output, error));
    return kTrouble;
  }
  return kAllTranslated;
}

// ---- A folder -----------------------------------------------------------------------------------

// Every *.orv below `root`, as paths relative to it, folder by folder in name order. Symbolic links
// to files are followed, links to folders are not (so no loop is possible). A folder that cannot
// be read is reported and counts as trouble.
void findSources(const fs::path& root, const fs::path& relative, std::vector<fs::path>& found,
                 bool& trouble) {
  std::error_code error;
  fs::directory_iterator entries(root / relative, error);
  if (error) {
    say(cannot("read", (root / relative).string(), error.value()));
    trouble = true;
    return;
  }
  std::vector<fs::path> files, folders;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    fs::path name = relative / entry.path().filename();
    std::error_code ignored;
    if (entry.is_symlink(ignored) ? false : entry.is_directory(ignored)) {
      folders.push_back(name);
    } else if (entry.path().extension() == ".orv" && entry.is_regular_file(ignored)) {
      files.push_back(name);
    }
  }
  if (error) {
    say(cannot("read", (root / relative).string(), error.value()));
    trouble = true;
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  found.insert(found.end(), files.begin(), files.end());
  for (const fs::path& folder : folders) findSources(root, folder, found, trouble);
}

// What the workers have to say about each file, written out in the order of the files whatever
// order they finish in, so that a run's messages do not depend on its timing.
class Reports {
 public:
  explicit Reports(size_t files) : texts_(files), done_(files, false) {}

  void finish(size_t file, std::string text) {
    std::lock_guard<std::mutex> hold(lock_);
    texts_[file] = std::move(text);
    done_[file] = true;
    while (next_ < done_.size() && done_[next_]) {
      if (!texts_[next_].empty()) say(texts_[next_]);
      std::string().swap(texts_[next_]);
      ++next_;
    }
  }

 private:
  std::mutex lock_;
  std::vector<std::string> texts_;
  std::vector<bool> done_;
  size_t next_ = 0;
};

struct FolderRun {
  FolderRun(const Options& options, fs::path sourceRoot, fs::path outputRoot,
            std::vector<fs::path> files)
      : options(options),
        sourceRoot(std::move(sourceRoot)),
        outputRoot(std::move(outputRoot)),
        files(std::move(files)),
        reports(this->files.size()) {}

  const Options& options;
  const fs::path sourceRoot;
  const fs::path outputRoot;
  const std::vector<fs::path> files;
  Reports reports;
  std::atomic<size_t> nextFile{0};
  std::atomic<size_t> compiled{0};
  std::atomic<size_t> failed{0};
  std::atomic<bool> trouble{false};

  // Compiles one file. Only this file's source and SQF are in memory meanwhile.
  void compile(size_t file) {
    std::string sourcePath = (sourceRoot / files[file]).string();
    fs::path outputPath = outputRoot / files[file];
    outputPath.replace_extension(".sqf");
    std::string message;
    bool ok = false;
    orv::SourceFile source = orv::readSourceFile(sourcePath.c_str());
    if (source.error != 0) {
      message = cannot("read", sourcePath, source.error);
      trouble = true;
    } else {
      orv::NullOutput noListings;
      orv::StringOutput listings;
      Translation translation;
      if (options.listings) {
        listings.text = "==> " + sourcePath + " <==\n";
        translation = translate(sourcePath, source, options.indent, listings);
        message = std::move(listings.text);
      } else {
        translation = translate(sourcePath, source, options.indent, noListings);
      }
      if (!translation.translated) {
        message += translation.text;
      } else {
        std::error_code error;
        fs::create_directories(outputPath.parent_path(), error);
        int written = error ? error.value() : writeWhole(outputPath.string(), translation.text);
        if (written != 0) {
          message += cannot("write", outputPath.string(), written);
          trouble = true;
        } else {
          ok = true;
        }
      }
    }
    ++(ok ? compiled : failed);
    reports.finish(file, std::move(message));
  }

  static void* work(void* self) {
    auto* run = static_cast<FolderRun*>(self);
    for (size_t file; (file = run->nextFile++) < run->files.size();) run->compile(file);
    return nullptr;
  }
};

std::string summary(size_t compiled, size_t failed) {
  return std::to_string(compiled) + (compiled == 1 ? " file" : " files") + " compiled, " +
         std::to_string(failed) + " failed\n";
}

int compileFolder(const Options& options) {
  fs::path sourceRoot = *options.input;
  fs::path outputRoot = options.output ? fs::path(*options.output) : sourceRoot;
  std::error_code error;
  if (fs::exists(outputRoot, error) && !fs::is_directory(outputRoot, error)) {
    say(cannot("write", outputRoot.string(), ENOTDIR));
    return kTrouble;
  }
  fs::create_directories(outputRoot, error);
  if (error) {
    say(cannot("write", outputRoot.string(), error.value()));
    return kTrouble;
  }
  std::vector<fs::path> files;
  bool trouble = false;
  findSources(sourceRoot, {}, files, trouble);

  FolderRun run(options, sourceRoot, outputRoot, std::move(files));
  run.trouble = trouble;

  size_t workers = std::min<size_t>(options.jobs ? options.jobs : coreCount(), run.files.size());
  runThreads(workers, &FolderRun::work, &run);

  say(summary(run.compiled, run.failed));
  if (run.trouble) return kTrouble;
  return run.failed > 0 ? kTranslationFailed : kAllTranslated;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false;
  bool version = false;
  try {
    options = parseArguments(argc, argv, help, version);
    if (!help && !version && !options.input) {
      if (::isatty(0)) throw UsageError{"no input file"};
      options.input.emplace(1, '-');
    }
  } catch (const UsageError& usage) {
    say("orvc: " + usage.message + "; try 'orvc --help'\n");
    return kTrouble;
  }
  if (help) {
    orv::writeAll(1, {kUsage});
    return kAllTranslated;
  }
  if (version) {
    orv::writeAll(1, {"orvc " ORV_VERSION "\n"});
    return kAllTranslated;
  }

  bool folder = false;
  if (*options.input != "-") {
    struct stat info {};
    if (::stat(options.input->c_str(), &info) != 0) {
      say(cannot("read", *options.input, errno));
      return kTrouble;
    }
    folder = S_ISDIR(info.st_mode);
  }
  if (folder || options.output) watchSignals();
  if (folder) return compileFolder(options);
  struct One {
    const Options& options;
    int status = kTrouble;
  } one{options};
  runThreads(
      1,
      [](void* self) -> void* {
        auto* one = static_cast<One*>(self);
        one->status = compileOne(one->options);
        return nullptr;
      },
      &one);
  return one.status;
}
