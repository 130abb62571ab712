// Compiling many sources into .sqf files of their own, on several threads: the run of a folder,
// of several inputs, and each round of a watch.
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
  size_t failed = 0;     // did not translate, could not be read or could not be written
  bool trouble = false;  // one could not be read or written
  size_t warnings = 0;   // warnings reported
};

// A line that ends a job's report (for a watch: what became of it); may be empty.
using StatusLine = std::function<std::string(const Job&, JobOutcome)>;

// Compiles every job, with one worker per core or per -j (never more than there are jobs), and
// writes each job's report in the order of the jobs, whatever order the workers finish in.
RunCounts compileJobs(const Options& options, const std::vector<Job>& jobs,
                      const StatusLine& statusLine = {});

// The line "N files compiled, M failed" (", W warnings" when there were any) and its line feed.
std::string summary(const RunCounts& counts);

// Makes the output folder of -o, when it is given, for a run of many outputs. Returns 0, or
// kTrouble when it cannot (reported).
int makeOutputFolder(const Options& options);

// Runs a plan of many outputs: makes the output folder of -o, compiles every job, ends with the
// summary line unless --quiet, and returns the exit status.
int compileMany(const Options& options, const RunPlan& plan);

}  // namespace orv::orvc
