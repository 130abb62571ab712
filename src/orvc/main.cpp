// orvc: compiles Orv sources to SQF for real projects. One file goes to stdout or to -o; folders
// and input lists compile file by file to .sqf files, in parallel on every core, and --watch
// recompiles what changes. Failure reports go to stderr; the exit status says how the run went.
#include <signal.h>

#include <optional>

#include "orv/base/output.h"
#include "orv/threads/threadGroup.h"
#include "orvc/commandLine.h"
#include "orvc/folderRun.h"
#include "orvc/formatRun.h"
#include "orvc/report.h"
#include "orvc/runPlan.h"
#include "orvc/signalCleanup.h"
#include "orvc/singleInput.h"
#include "orvc/translation.h"
#include "orvc/watch.h"

#ifndef ORV_VERSION
#define ORV_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  using namespace orv::orvc;
  // Past the file-size limit (ulimit -f) a write then fails with EFBIG, reported like a full disk,
  // instead of the signal killing the run and leaving temporary files behind.
  ::signal(SIGXFSZ, SIG_IGN);
  CommandLine commandLine;
  try {
    commandLine = parseCommandLine(argc, argv);
  } catch (const UsageError& error) {
    say(usageMessage(error.message));
    return kTrouble;
  }
  if (commandLine.help) {
    orv::writeAll(1, {usage()});
    return kAllTranslated;
  }
  if (commandLine.version) {
    orv::writeAll(1, {"orvc " ORV_VERSION "\n"});
    return kAllTranslated;
  }

  const Options& options = commandLine.options;
  if (options.format) {
    int status = kTrouble;
    orv::runOnThreads(1, orv::kTranslationStack, [&] { status = formatInputs(options); });
    return status;
  }
  std::optional<RunPlan> plan = planRun(options);
  if (!plan) return kTrouble;
  // Only a run that writes files has temporary files to clean up on a signal.
  if (plan->mode == RunPlan::Mode::kMany || options.output) watchSignals(options.watch);
  if (options.watch) return watch(options, *plan);
  if (plan->mode == RunPlan::Mode::kMany) return compileMany(options, *plan);
  int status = kTrouble;
  orv::runOnThreads(1, orv::kTranslationStack, [&] {
    status = compileSingleInput(options, plan->jobs.front(),
                                plan->mode == RunPlan::Mode::kStandardInput);
  });
  return status;
}
