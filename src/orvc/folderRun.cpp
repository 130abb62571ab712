#include "orvc/folderRun.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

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

struct JobRun {
  JobRun(const Options& options, const std::vector<Job>& jobs, const StatusLine& statusLine)
      : options(options),
        jobs(jobs),
        statusLine(statusLine),
        order(alternateFolders(jobs)),
        reports(jobs.size()),
        results(jobs.size()) {}

  const Options& options;
  const std::vector<Job>& jobs;
  const StatusLine& statusLine;
  const std::vector<size_t> order;  // job indexes in the order the workers take them
  OrderedReports reports;
  std::vector<JobResult> results;  // the jobs whose SQF waits for the run's functions
  std::vector<size_t> second;      // the jobs of the second round, in `order`
  RunFunctions functions;          // of every source, for the second round
  std::mutex functionsLock;
  // Where each worker of the first round keeps the SQF that waits, until the second is done.
  std::vector<std::unique_ptr<HeldMemory>> held;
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

  // The first round, on one worker: takes the next job until none is left, reusing one
  // WorkerMemory. A job whose SQF waits is kept for the second round.
  void translateAll() {
    WorkerMemory memory;
    HeldMemory* kept;
    {
      std::lock_guard lock(functionsLock);
      held.push_back(std::make_unique<HeldMemory>());
      kept = held.back().get();
    }
    for (size_t next; (next = nextJob++) < jobs.size();) {
      size_t job = order[next];
      JobResult result = compileJob(options, jobs[job], memory, nullptr, kept);
      if (result.waits()) {
        {
          // The run's table of names grows as sources are translated, so that none is left to
          // build between the rounds.
          std::lock_guard lock(functionsLock);
          functions.addNames(result.waiting.waiting.functions);
        }
        results[job] = std::move(result);
      } else {
        report(job, result);
      }
    }
  }

  // The second round: settles each held SQF with the run's functions and writes it.
  void finishAll() {
    WorkerMemory memory;
    for (size_t next; (next = nextJob++) < second.size();) {
      size_t job = second[next];
      finishJob(options, jobs[job], results[job], functions, memory);
      report(job, results[job]);
      results[job] = JobResult();
    }
  }
};

}  // namespace

RunCounts compileJobs(const Options& options, const std::vector<Job>& jobs,
                      const StatusLine& statusLine, RunSources* sources) {
  JobRun run(options, jobs, statusLine);
  size_t cores = static_cast<size_t>(WorkerThread::availableProcessors());
  size_t workers = std::min<size_t>(options.jobs ? options.jobs : cores, jobs.size());
  runOnThreads(workers, kTranslationStack, [&run] { run.translateAll(); });
  // The functions of every source: the noted ones of sources not compiled now, then the jobs'.
  if (sources) {
    for (const Job& job : jobs) {
      sources->functions.erase(job.source);
      sources->outsideCalls.erase(job.source);
    }
    for (const auto& [source, functions] : sources->functions)
      run.functions.addFile(source, functions);
  }
  for (size_t job : run.order) {
    JobResult& result = run.results[job];
    if (!result.waits()) continue;
    run.second.push_back(job);
    Compilation& compilation = result.waiting.waiting;
    if (sources) {
      sources->functions[jobs[job].source] = compilation.functions;
      sources->outsideCalls[jobs[job].source] = compilation.outsideCalls;
    }
  }
  for (size_t job = 0; job < jobs.size(); ++job) {
    if (run.results[job].waits())
      run.functions.keepFile(jobs[job].source,
                             std::move(run.results[job].waiting.waiting.functions));
  }
  run.nextJob = 0;
  workers = std::min(workers, run.second.size());
  if (workers > 0) runOnThreads(workers, kTranslationStack, [&run] { run.finishAll(); });
  return {run.compiled, run.failed, run.trouble, run.warnings};
}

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
  if (counts.trouble || plan.trouble) return kTrouble;
  return counts.failed > 0 ? kTranslationFailed : kAllTranslated;
}

}  // namespace orv::orvc
