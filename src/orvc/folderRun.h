// Compiling many sources, each to its own .sqf, on parallel worker threads: a folder run, a run of
// several inputs, and each round of a watch.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "orv/runFunctions.h"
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

// What a watch keeps of each source between rounds, by source path: the functions it defines and
// the names it calls in expressions without defining them (only sources that translated).
struct RunSources {
  std::map<std::string, std::vector<FunctionDefinition>> functions;
  std::map<std::string, std::vector<std::string>> outsideCalls;
};

// Compiles every job on one worker per core, or -j workers, never more than there are jobs. Reports
// come out in job order, whatever order the workers finish in.
//
// Engine SQF calls the functions of every source: a glance at each source finds the names it
// defines first, so that each SQF is written as soon as its source is translated. Should the
// glance be wrong about a name (a `func` in a comment, a definition split by one, a source that
// fails), the sources that may call it are translated again and written anew. With `sources`, the
// functions of the sources noted there that are not among `jobs` count too, and the jobs' entries
// are brought up to date.
RunCounts compileJobs(const Options& options, const std::vector<Job>& jobs,
                      const StatusLine& statusLine = {}, RunSources* sources = nullptr);

// "N files compiled, M failed" (plus ", W warnings" if any) and a newline.
std::string summary(const RunCounts& counts);

// Creates -o's output folder, if given, for a multi-output run. Returns 0, or kTrouble (reported).
int makeOutputFolder(const Options& options);

// Runs a multi-output plan: creates -o's folder, compiles every job, prints the summary unless
// --quiet, and returns the exit status.
int compileMany(const Options& options, const RunPlan& plan);

}  // namespace orv::orvc
