// orvc: compiles Orv sources to SQF for real projects. One file goes to stdout or to -o; folders
// and input lists compile file by file to .sqf files, in parallel on every core, and --watch
// recompiles what changes. Failure reports go to stderr; the exit status says how the run went.
#include <signal.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <string_view>

#include "orv/base/outOfMemory.h"
#include "orv/base/output.h"
#include "orv/base/standardDescriptors.h"
#include "orv/threads/threadGroup.h"
#include "orvc/commandLine.h"
#include "orvc/folderRun.h"
#include "orvc/formatRun.h"
#include "orvc/report.h"
#include "orvc/runPlan.h"
#include "orvc/signalCleanup.h"
#include "orvc/singleInput.h"
#include "orvc/temporaryFiles.h"
#include "orvc/translation.h"
#include "orvc/watch.h"

#ifndef ORV_VERSION
#define ORV_VERSION "unknown"
#endif

namespace {

using namespace orv::orvc;

// Memory that ran out where no source's report could take it: the temporary files go, as on a
// signal, and the run ends with status 2. Nothing here allocates.
[[noreturn]] void endOutOfMemory() {
  removeTemporariesForGood();
  constexpr std::string_view kMessage = "orvc: error: out of memory\n";
  [[maybe_unused]] ssize_t written = ::write(2, kMessage.data(), kMessage.size());
  ::_exit(kTrouble);
}

int run(int argc, char** argv) {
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
  if (commandLine.help) return orv::writeAll(1, {usage()}) == 0 ? kAllTranslated : kTrouble;
  if (commandLine.version) {
    return orv::writeAll(1, {"orvc " ORV_VERSION "\n"}) == 0 ? kAllTranslated : kTrouble;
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

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard error must not become an output's descriptor.
  orv::openStandardDescriptors();
  orv::onUncaughtOutOfMemory(endOutOfMemory);
  try {
    return finalStatus(run(argc, argv));
  } catch (const std::bad_alloc&) {
    endOutOfMemory();
  }
}
