// One job of a multi-file run: read the source, translate it, write the .sqf, collect the report.
#pragma once

#include <string>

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
  // A translated source whose SQF waits for the run's functions; the outcome is not known yet.
  Translation waiting;
  bool waits() const { return waitsForFunctions(waiting); }
};

// Compiles `job` in the worker's reused `memory`, which meanwhile holds only this source and its
// SQF. Engine SQF waits for the run's functions unless `functions` gives them, kept in `held`.
// Needs a thread with a kTranslationStack stack.
JobResult compileJob(const Options& options, const Job& job, WorkerMemory& memory,
                     const RunFunctions* functions = nullptr, HeldMemory* held = nullptr);
// Writes the SQF of a job that waited, with the functions of every input of the run.
void finishJob(const Options& options, const Job& job, JobResult& result,
               const RunFunctions& functions, WorkerMemory& memory);

}  // namespace orv::orvc
