#include "orvc/folderRun.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "orv/base/sourceFile.h"
#include "orv/runFunctions.h"
#include "orv/threads/threadGroup.h"
#include "orv/threads/workerThread.h"
#include "orvc/orderedReports.h"
#include "orvc/report.h"
#include "orvc/translation.h"
#include "orvc/workOrder.h"
#include "orvc/workerMemory.h"

namespace orv::orvc {

namespace fs = std::filesystem;

namespace {

// A pipe or a device gives its text once: only the translation reads it, never a glance or a
// second translation.
bool readsAgain(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

struct JobRun {
  JobRun(const Options& options, const std::vector<Job>& jobs, const StatusLine& statusLine,
         bool following)
      : options(options),
        jobs(jobs),
        statusLine(statusLine),
        following(following),
        order(alternateFolders(jobs)),
        reports(jobs.size()),
        glanced(jobs.size()),
        glancedDefinitions(jobs.size()),
        translated(jobs.size(), 0),
        doubtful(jobs.size(), 0),
        defined(jobs.size()),
        outsideCalls(following ? jobs.size() : 0) {}

  const Options& options;
  const std::vector<Job>& jobs;
  const StatusLine& statusLine;
  const bool following;             // note the names each source calls without defining them
  const std::vector<size_t> order;  // job indexes in the order the workers take them
  OrderedReports reports;
  // The names each source defines at a glance (as glanceAtFunctions gives them), and all of them,
  // which the translations take for the run's functions.
  std::vector<std::string> glanced;
  RunFunctions glance;
  // With warnings, each source's definitions at a glance with their parameters, for the warning
  // about a call of another input's function with another count of arguments.
  std::vector<std::vector<FunctionDefinition>> glancedDefinitions;
  // The jobs translated, and those whose translation found other functions than their glance, or
  // failed where the glance found some (their functions are none of the run's). The functions of
  // each such translated job, and with `following`, of every translated job, with the names it
  // calls without defining them.
  std::vector<char> translated;
  std::vector<char> doubtful;
  std::atomic<bool> anyDoubtful{false};
  std::vector<std::vector<FunctionDefinition>> defined;
  std::vector<std::vector<std::string>> outsideCalls;
  // The run's functions as translation found them, the names the glance was wrong about, and the
  // translated jobs that may call them.
  RunFunctions found;
  FunctionNames mistaken;
  std::vector<size_t> again;
  std::mutex lock;
  std::atomic<size_t> nextJob{0};
  std::atomic<size_t> compiled{0};
  std::atomic<size_t> failed{0};
  std::atomic<size_t> warnings{0};
  std::atomic<bool> trouble{false};

  void report(size_t job, JobResult& result) {
    bool ok = result.outcome == JobOutcome::kWritten || result.outcome == JobOutcome::kUnchanged;
    ++(ok ? compiled : failed);
    warnings += result.warnings;
    if (result.outcome == JobOutcome::kTrouble) trouble = true;
    if (statusLine) result.report += statusLine(jobs[job], result.outcome);
    reports.finish(job, std::move(result.report));
  }

  // Engine SQF, first: the names each source defines at a glance, on one worker.
  void glanceAll() {
    SourceFile source;
    FunctionNames seen;  // each name once, however many sources define it
    for (size_t next; (next = nextJob++) < jobs.size();) {
      size_t job = order[next];
      if (!readsAgain(jobs[job].source)) continue;
      // A source that cannot be read, or not in the memory there is, has no functions here: its
      // translation reports why.
      try {
        source = readSourceFile(jobs[job].source.c_str(), std::move(source), options.maxSize);
        if (source.error != 0) continue;
        if (options.warnings.none) {
          glanced[job] = glanceAtFunctions(source.text);
        } else {
          std::vector<size_t> opens;
          glanced[job] = glanceAtFunctions(source.text, &opens);
          glancedDefinitions[job] = glanceAtDefinitions(source.text, glanced[job], opens);
        }
      } catch (const std::bad_alloc&) {
        source = SourceFile{};
        continue;
      }
      forEachName(glanced[job], [&seen](std::string_view name) { seen.add(name); });
    }
    std::lock_guard held(lock);
    seen.forEach([this](std::string_view name) { glance.addName(name); });
  }

  // On one worker: takes the next job until none is left, reusing one WorkerMemory, and reports it.
  void translateAll() {
    WorkerMemory memory;
    const RunFunctions* run = options.translation.mode == SqfMode::Engine ? &glance : nullptr;
    for (size_t next; (next = nextJob++) < jobs.size();) {
      size_t job = order[next];
      JobResult result = compileJob(options, jobs[job], memory, run, following);
      if (result.outcome == JobOutcome::kWritten || result.outcome == JobOutcome::kUnchanged) {
        translated[job] = 1;
        if (!sameNames(glanced[job], result.functions)) doubtful[job] = 1;
        if (following || doubtful[job]) defined[job] = std::move(result.functions);
        if (following) outsideCalls[job] = std::move(result.outsideCalls);
      } else if (!glanced[job].empty()) {
        doubtful[job] = 1;
      }
      if (doubtful[job]) anyDoubtful = true;
      report(job, result);
    }
  }

  // Calls `visit` with each name of a glance.
  template <class Visit>
  static void forEachName(std::string_view names, Visit&& visit) {
    for (size_t at = 0, end; at < names.size(); at = end + 1) {
      end = names.find('\n', at);
      visit(names.substr(at, end - at));
    }
  }

  // Whether a glance found the functions of a translation, in their order, byte for byte.
  static bool sameNames(std::string_view names, const std::vector<FunctionDefinition>& functions) {
    size_t at = 0;
    for (const FunctionDefinition& function : functions) {
      if (names.compare(at, function.name.size(), function.name) != 0) return false;
      at += function.name.size();
      if (at >= names.size() || names[at] != '\n') return false;
      ++at;
    }
    return at == names.size();
  }

  // Translates again, with the run's functions as translation found them, each translated source
  // that names one of the names the glance was wrong about, and writes its SQF anew. Its reports
  // were given already; only trouble writing is reported now.
  void translateAgain() {
    WorkerMemory memory;
    for (size_t next; (next = nextJob++) < again.size();) {
      size_t job = again[next];
      if (!readsAgain(jobs[job].source)) continue;
      const SourceFile& source = memory.read(jobs[job].source.c_str(), options.maxSize);
      if (source.error != 0 || !namesAny(source.text)) continue;
      JobResult result = compileJob(options, jobs[job], memory, &found);
      if (result.outcome == JobOutcome::kTrouble) {
        trouble = true;
        std::lock_guard held(lock);
        say(result.report);
      }
    }
  }

  // Whether `text` holds one of the mistaken names, in any case of A-Z, as a call could name it:
  // a run of letters, digits and "_", less any leading digits.
  bool namesAny(std::string_view text) const {
    auto isNameByte = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    size_t start = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
      if (at < text.size() && isNameByte(text[at])) continue;
      while (start < at && text[start] >= '0' && text[start] <= '9') ++start;
      if (at > start && mistaken.contains(text.substr(start, at - start))) return true;
      start = at + 1;
    }
    return false;
  }
};

}  // namespace

RunCounts compileJobs(const Options& options, const std::vector<Job>& jobs,
                      const StatusLine& statusLine, RunSources* sources) {
  JobRun run(options, jobs, statusLine, sources != nullptr);
  size_t cores = static_cast<size_t>(WorkerThread::availableProcessors());
  size_t workers = std::min<size_t>(options.jobs ? options.jobs : cores, jobs.size());
  const bool engine = options.translation.mode == SqfMode::Engine;
  // The functions of the sources noted but not compiled now count too.
  if (sources) {
    for (const Job& job : jobs) {
      sources->functions.erase(job.source);
      sources->outsideCalls.erase(job.source);
    }
  }
  // Engine SQF: every source's calls of the run's functions are written as it is translated, so
  // that no SQF waits in memory for the others: a glance at every source finds the names first.
  if (engine) {
    runOnThreads(workers, 0, [&run] { run.glanceAll(); });
    for (size_t job = 0; job < jobs.size(); ++job) {
      if (!run.glancedDefinitions[job].empty()) {
        run.glance.keepFile(jobs[job].source, std::move(run.glancedDefinitions[job]));
      }
    }
    if (sources) {
      for (const auto& [source, functions] : sources->functions) run.glance.addNames(functions);
    }
    run.nextJob = 0;
  }
  runOnThreads(workers, kTranslationStack, [&run] { run.translateAll(); });
  if (!engine) return {run.compiled, run.failed, run.trouble, run.warnings};
  if (sources) {
    for (size_t job = 0; job < jobs.size(); ++job) {
      if (!run.translated[job]) continue;
      sources->functions[jobs[job].source] = run.defined[job];
      sources->outsideCalls[jobs[job].source] = std::move(run.outsideCalls[job]);
    }
  }
  if (!run.anyDoubtful || options.check)
    return {run.compiled, run.failed, run.trouble, run.warnings};
  // The run's functions as translation found them, the names on which the glance was wrong, and
  // the sources that may call them, translated again.
  if (sources) {
    for (const auto& [source, functions] : sources->functions) run.found.addNames(functions);
  }
  for (size_t job = 0; job < jobs.size(); ++job) {
    if (!run.translated[job]) continue;
    if (run.doubtful[job]) {
      run.found.addNames(run.defined[job]);
    } else {
      JobRun::forEachName(run.glanced[job],
                          [&run](std::string_view name) { run.found.addName(name); });
    }
  }
  run.glance.names().forEach([&run](std::string_view name) {
    if (!run.found.defines(name)) run.mistaken.add(name);
  });
  run.found.names().forEach([&run](std::string_view name) {
    if (!run.glance.defines(name)) run.mistaken.add(name);
  });
  if (run.mistaken.size() == 0) return {run.compiled, run.failed, run.trouble, run.warnings};
  for (size_t job : run.order) {
    if (run.translated[job]) run.again.push_back(job);
  }
  run.nextJob = 0;
  workers = std::min(workers, run.again.size());
  if (workers > 0) runOnThreads(workers, kTranslationStack, [&run] { run.translateAgain(); });
  return {run.compiled, run.failed, run.trouble, run.warnings};
}

// Counts of 1, 0 and 2 warnings give "1 file compiled, 0 failed, 2 warnings".
std::string summary(const RunCounts& counts) {
  std::string text = std::to_string(counts.compiled) + (counts.compiled == 1 ? " file" : " files") +
                     " compiled, " + std::to_string(counts.failed) + " failed";
  if (counts.warnings > 0) {
    text +=
        ", " + std::to_string(counts.warnings) + (counts.warnings == 1 ? " warning" : " warnings");
  }
  return text + "\n";
}

int makeOutputFolder(const Options& options) {
  if (!options.output) return 0;
  const fs::path outputRoot = *options.output;
  std::error_code error;
  if (fs::exists(outputRoot, error) && !fs::is_directory(outputRoot, error)) {
    say(cannot("write", outputRoot.string(), ENOTDIR));
    return kTrouble;
  }
  // --check writes nothing, so it does not create the folder either.
  if (!options.check) fs::create_directories(outputRoot, error);
  if (error) {
    say(cannot("write", outputRoot.string(), error.value()));
    return kTrouble;
  }
  return 0;
}

int compileMany(const Options& options, const RunPlan& plan) {
  if (makeOutputFolder(options) != 0) return kTrouble;
  RunCounts counts = compileJobs(options, plan.jobs);
  if (!options.quiet) say(summary(counts));
  // Trouble outranks failed translations, though jobs in trouble are counted in `failed` too.
  if (counts.trouble || plan.trouble) return kTrouble;
  return counts.failed > 0 ? kTranslationFailed : kAllTranslated;
}

}  // namespace orv::orvc
