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

JobResult compile(const Options& options, const Job& job, WorkerMemory& memory) {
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
    translation = translate(job.source, source, options, listings, memory.compileMemory());
    result.report = std::move(listings.text);
  } else {
    translation = translate(job.source, source, options, noListings, memory.compileMemory());
  }
  result.report += translation.warning;
  result.warnings = translation.warnings;
  if (!translation.translated) {
    result.report += translation.text;
    result.outcome = JobOutcome::kFailed;
    return result;
  }
  if (options.check) {
    // --check: report only, write nothing.
    result.outcome = JobOutcome::kUnchanged;
    return result;
  }
  WriteOutcome written =
      writeWhole(job.output, translation.text, OtherFiles::kRefuse, job.outputMissing);
  memory.recycle(std::move(translation.text));
  if (written.notRegular) {
    result.report += "orvc: cannot write " + inQuotes(job.output) + ": it is " +
                     written.notRegular + ", not a regular file\n";
    return result;
  }
  if (written.error != 0) {
    result.report += cannot("write", job.output, written.error);
    return result;
  }
  result.outcome = written.unchanged ? JobOutcome::kUnchanged : JobOutcome::kWritten;
  return result;
}

}  // namespace

JobResult compileJob(const Options& options, const Job& job, WorkerMemory& memory) {
  try {
    return compile(options, job, memory);
  } catch (const std::bad_alloc&) {
    // What the source took is freed on the way here; the other sources go on.
    JobResult result;
    result.report = outOfMemory(job.source);
    return result;
  }
}

}  // namespace orv::orvc
