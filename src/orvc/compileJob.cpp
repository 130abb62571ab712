#include "orvc/compileJob.h"

#include <utility>

#include "orv/base/output.h"
#include "orv/base/sourceFile.h"
#include "orvc/report.h"
#include "orvc/translation.h"
#include "orvc/wholeFile.h"

namespace orv::orvc {

JobResult compileJob(const Options& options, const Job& job, WorkerMemory& memory) {
  JobResult result;
  const SourceFile& source = memory.read(job.source.c_str());
  if (source.error != 0) {
    result.report = cannot("read", job.source, source.error);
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
  WriteOutcome written = writeWhole(job.output, translation.text, job.outputMissing);
  memory.recycle(std::move(translation.text));
  if (written.error != 0) {
    result.report += cannot("write", job.output, written.error);
    return result;
  }
  result.outcome = written.unchanged ? JobOutcome::kUnchanged : JobOutcome::kWritten;
  return result;
}

}  // namespace orv::orvc
