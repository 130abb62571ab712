#include "orvc/folderRun.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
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
        reports(jobs.size()) {}

  const Options& options;
  const std::vector<Job>& jobs;
  const StatusLine& statusLine;
  const std::vector<size_t> order;  // job indexes in the order the workers take them
  OrderedReports reports;
  std::atomic<size_t> nextJob{0};
  std::atomic<size_t> compiled{0};
  std::atomic<size_t> failed{0};
  std::atomic<size_t> warnings{0};
  std::atomic<bool> trouble{false};

  // One worker: takes the next job until none is left, reusing one WorkerMemory.
  void work() {
    WorkerMemory memory;
    for (size_t next; (next = nextJob++) < jobs.size();) {
      size_t job = order[next];
      JobResult result = compileJob(options, jobs[job], memory);
      bool ok = result.outcome == JobOutcome::kWritten || result.outcome == JobOutcome::kUnchanged;
      ++(ok ? compiled : failed);
      warnings += result.warnings;
      if (result.outcome == JobOutcome::kTrouble) trouble = true;
      if (statusLine) result.report += statusLine(jobs[job], result.outcome);
      reports.finish(job, std::move(result.report));
    }
  }
};

}  // namespace

RunCounts compileJobs(const Options& options, const std::vector<Job>& jobs,
                      const StatusLine& statusLine) {
  JobRun run(options, jobs, statusLine);
  size_t cores = static_cast<size_t>(WorkerThread::availableProcessors());
  size_t workers = std::min<size_t>(options.jobs ? options.jobs : cores, jobs.size());
  runOnThreads(workers, kTranslationStack, [&run] { run.work(); });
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
