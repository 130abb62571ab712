// orvc's command line: what the arguments ask for, or a usage error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orv/translateOptions.h"
#include "orvc/warningOptions.h"

namespace orv::orvc {

struct Options {
  std::optional<std::string> input;   // a file, a folder or "-"
  std::optional<std::string> output;  // -o
  unsigned jobs = 0;                  // 0: one per core
  bool indent = false;
  bool listings = false;
  TranslateOptions translation{SqfMode::Engine};  // --literal: SqfMode::Literal
  WarningOptions warnings;                        // -w, -W…
  bool check = false;                             // --check: no output written
};

struct CommandLine {
  Options options;  // input is set unless help or version is asked for
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string message;
};

// Reads the arguments or throws a UsageError. Options and the input may come in any order; "--"
// ends the options. Without an input, standard input is read unless it is a terminal.
CommandLine parseCommandLine(int argc, char** argv);

// The text of --help.
std::string_view usage();

}  // namespace orv::orvc
