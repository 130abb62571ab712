// Compiling many sources, each to its own .sqf, on parallel worker threads: a folder run, a run of
// several inputs, and each round of a watch.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "orvc/commandLine.h"
#include "orvc/compileJob.h"
#include "orvc/runPlan.h"

namespace orv::orvc {

struct RunCounts {
  size_t compiled = 0;   // written or already up to date
  size_t failed = 0;     // failed to translate, read or write
  bool trouble = false;  // a read or a write failed
  size_t warnings = 0;   // warnings reported
};

// Appended to a job's report (a watch says what became of it); may be empty.
using StatusLine = std::function<std::string(const Job&, JobOutcome)>;

// Compiles every job on one worker per core, or -j workers, never more than there are jobs. Reports
// come out in job order, whatever order the workers finish in.
RunCounts compileJobs(const Options& options, const std::vector<Job>& jobs,
                      const StatusLine& statusLine = {});

// "N files compiled, M failed" (plus ", W warnings" if any) and a newline.
std::string summary(const RunCounts& counts);

// Creates -o's output folder, if given, for a multi-output run. Returns 0, or kTrouble (reported).
int makeOutputFolder(const Options& options);

// Runs a multi-output plan: creates -o's folder, compiles every job, prints the summary unless
// --quiet, and returns the exit status.
int compileMany(const Options& options, const RunPlan& plan);

}  // namespace orv::orvc
