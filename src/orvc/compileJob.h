// One job of a multi-file run: read the source, translate it, write the .sqf, collect the report.
#pragma once

#include <string>
#include <vector>

#include "orvc/commandLine.h"
#include "orvc/runPlan.h"
#include "orvc/translation.h"
#include "orvc/workerMemory.h"

namespace orv::orvc {

enum class JobOutcome {
  kWritten,    // the output holds the new SQF
  kUnchanged,  // the output already held it; not touched
  kFailed,     // translation failed; output not touched
  kTrouble,    // the source could not be read or the output not written
};

struct JobResult {
  JobOutcome outcome = JobOutcome::kTrouble;
  std::string report;   // listings, failure reports and errors for stderr; may be empty
  size_t warnings = 0;  // warnings in `report`
  // Engine SQF of a translated source: the functions it defines, and (if asked for) the names it
  // calls without defining them.
  std::vector<FunctionDefinition> functions;
  std::vector<std::string> outsideCalls;
};

// Compiles `job` in the worker's reused `memory`, which meanwhile holds only this source and its
// SQF. Engine SQF calls the run's `functions`, and notes the source's own (with `outsideCalls`,
// the names it calls without defining them too). Needs a thread with a kTranslationStack stack.
JobResult compileJob(const Options& options, const Job& job, WorkerMemory& memory,
                     const RunFunctions* functions = nullptr, bool outsideCalls = false);

}  // namespace orv::orvc
