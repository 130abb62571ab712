// orvc: compiles Orv source files into SQF, for real projects. A file goes to standard output or
// to the file named by -o; folders and lists of inputs are compiled file by file into .sqf files,
// on every core, and --watch keeps compiling what changes. Failure reports go to standard error;
// the exit status says how the run went.
#include <signal.h>

#include <optional>

#include "orv/base/output.h"
#include "orv/threads/threadGroup.h"
#include "orvc/commandLine.h"
#include "orvc/folderRun.h"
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
  // A write past the file-size limit (ulimit -f) then fails with EFBIG, which is reported like a
  // full disk, instead of killing the run and leaving its temporary files behind.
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
  std::optional<RunPlan> plan = planRun(options);
  if (!plan) return kTrouble;
  // Only a run that writes files makes temporary ones to remove.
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
