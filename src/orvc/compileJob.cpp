/*
 * Takes one source through reading, translating and writing, and gathers in a JobResult what there
 * is to say about it. The outcome starts as kTrouble, so a step that returns early without setting
 * it reports a source not read or an output not written. Running out of memory ends only this job.
 */
#include "orvc/compileJob.h"

#include <new>
#include <utility>

#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orvc/report.h"
#include "orvc/translation.h"
#include "orvc/wholeFile.h"

namespace orv::orvc {

namespace {

// Writes a translated source's SQF (unless --check) and sets the outcome.
void writeOutput(const Options& options, const Job& job, JobResult& result,
                 Translation& translation, WorkerMemory* memory) {
  // kUnchanged makes a check count as a success, though the output file was not even compared.
  if (options.check) {
    // --check: report only, write nothing.
    result.outcome = JobOutcome::kUnchanged;
    return;
  }
  WriteOutcome written =
      writeWhole(job.output, translation.text, OtherFiles::kRefuse, job.outputMissing);
  // The text's buffer goes back to the worker only after writeWhole() is done with it, and before
  // the errors are looked at, so a failed write returns it too.
  if (memory) memory->recycle(std::move(translation.text));
  if (written.notRegular) {
    result.report += "orvc: cannot write " + inQuotes(job.output) + ": it is " +
                     written.notRegular + ", not a regular file\n";
    return;
  }
  if (written.error != 0) {
    result.report += cannot("write", job.output, written.error);
    return;
  }
  result.outcome = written.unchanged ? JobOutcome::kUnchanged : JobOutcome::kWritten;
}

JobResult compile(const Options& options, const Job& job, WorkerMemory& memory,
                  const RunFunctions* functions, bool outsideCalls) {
  JobResult result;
  const SourceFile& source = memory.read(job.source.c_str(), options.maxSize);
  if (source.error != 0) {
    result.report = cannotRead(job.source, source.error, options.maxSize);
    return result;
  }
  NullOutput noListings;
  StringOutput listings;
  Translation translation;
  if (options.listings) {
    listings.text = "==> " + job.source + " <==\n";
    translation = translate(job.source, source, options, listings, memory.compileMemory(),
                            functions, outsideCalls);
    // Assigned before anything is appended, so the report reads listings, then warnings, then the
    // failure.
    result.report = std::move(listings.text);
  } else {
    translation = translate(job.source, source, options, noListings, memory.compileMemory(),
                            functions, outsideCalls);
  }
  result.report += translation.warning;
  result.warnings = translation.warnings;
  // On failure `text` holds the failure report instead of SQF, so it must not reach writeOutput().
  // The warnings were added above and count for a failed source too.
  if (!translation.translated) {
    result.report += translation.text;
    result.outcome = JobOutcome::kFailed;
    return result;
  }
  result.functions = std::move(translation.functions);
  result.outsideCalls = std::move(translation.outsideCalls);
  writeOutput(options, job, result, translation, &memory);
  return result;
}

}  // namespace

JobResult compileJob(const Options& options, const Job& job, WorkerMemory& memory,
                     const RunFunctions* functions, bool outsideCalls) {
  try {
    return compile(options, job, memory, functions, outsideCalls);
  } catch (const std::bad_alloc&) {
    // What the source took is freed on the way here; the other sources go on.
    JobResult result;
    // This is a fresh result: listings or warnings gathered before the exception are not reported,
    // and the outcome stays kTrouble.
    result.report = outOfMemory(job.source);
    return result;
  }
}

}  // namespace orv::orvc
