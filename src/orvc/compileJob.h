// One source of a run of many: read, translated and written to its .sqf, with what there is to
// say about it.
#pragma once

#include <string>

#include "orvc/commandLine.h"
#include "orvc/runPlan.h"
#include "orvc/workerMemory.h"

namespace orv::orvc {

enum class JobOutcome {
  kWritten,    // the output now holds the new SQF
  kUnchanged,  // the output already held it and was left alone
  kFailed,     // the source did not translate; the output was left alone
  kTrouble,    // the source could not be read or the output not written
};

struct JobResult {
  JobOutcome outcome = JobOutcome::kTrouble;
  std::string report;   // listings, failure reports and errors, for standard error; may be empty
  size_t warnings = 0;  // how many warnings the report holds
};

// Compiles `job` in the worker's `memory`. Only this source and its SQF are in it meanwhile. Run it
// on a thread with a stack of kTranslationStack.
JobResult compileJob(const Options& options, const Job& job, WorkerMemory& memory);

}  // namespace orv::orvc
