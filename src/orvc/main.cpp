// orvc: compiles Orv source files into SQF, for real projects. A file goes to standard output or
// to the file named by -o; a folder is compiled file by file into a folder of .sqf files, on every
// core. Failure reports go to standard error; the exit status says how the run went.
#include <sys/stat.h>

#include <cerrno>

#include "orv/output.h"
#include "orv/threadGroup.h"
#include "orvc/commandLine.h"
#include "orvc/folderRun.h"
#include "orvc/report.h"
#include "orvc/signalCleanup.h"
#include "orvc/singleInput.h"
#include "orvc/translation.h"

#ifndef ORV_VERSION
#define ORV_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  using namespace orv::orvc;
  CommandLine commandLine;
  try {
    commandLine = parseCommandLine(argc, argv);
  } catch (const UsageError& error) {
    say("orvc: " + error.message + "; try 'orvc --help'\n");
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
  bool folder = false;
  if (*options.input != "-") {
    struct stat info {};
    if (::stat(options.input->c_str(), &info) != 0) {
      say(cannot("read", *options.input, errno));
      return kTrouble;
    }
    folder = S_ISDIR(info.st_mode);
  }
  // Only a run that writes files makes temporary ones to remove.
  if (folder || options.output) watchSignals();
  if (folder) return compileFolder(options);
  int status = kTrouble;
  orv::runOnThreads(1, kTranslationStack, [&] { status = compileSingleInput(options); });
  return status;
}
