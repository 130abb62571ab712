// orvc's command line: what the arguments ask for, or a usage error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/translateOptions.h"
#include "orv/warnings/warningOptions.h"

namespace orv::orvc {

// An input as the command line names it: a file, a folder, "-" for standard input, or a response
// file ("@FILE") whose lines name further inputs.
struct InputArgument {
  std::string path;
  bool responseFile = false;
};

struct Options {
  std::vector<InputArgument> inputs;  // in the order given; empty only with --help or --version
  std::optional<std::string> output;  // -o, --output
  unsigned jobs = 0;                  // 0: one per core
  bool indent = false;
  bool listings = false;
  bool quiet = false;                             // no summary line
  bool watch = false;                             // keep compiling what changes
  std::string stdinName = "<stdin>";              // the path reports give standard input
  TranslateOptions translation{SqfMode::Engine};  // --literal: SqfMode::Literal
  WarningOptions warnings;                        // -w, -W…
  bool check = false;                             // --check: no output written
};

struct CommandLine {
  Options options;  // inputs are set unless help or version is asked for
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string message;
};

// Reads the arguments or throws a UsageError. Options and inputs may come in any order; "--" ends
// the options, and an argument after it is an input even when it starts with '-' or '@'. Without
// an input, standard input is read unless it is a terminal.
CommandLine parseCommandLine(int argc, char** argv);

// The text of --help.
std::string_view usage();

}  // namespace orv::orvc
