// orvc's command-line parser: the options and inputs asked for, or a usage error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/base/sourceFile.h"
#include "orv/translateOptions.h"
#include "orv/warnings/warningOptions.h"

namespace orv::orvc {

// An input as given: a file, a folder, "-" (standard input) or "@FILE" (a response file).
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
  std::string stdinName = "<stdin>";              // standard input's name in reports
  TranslateOptions translation{SqfMode::Engine};  // --literal: SqfMode::Literal
  WarningOptions warnings;                        // -w, -W…
  bool check = false;                             // --check: no output written
  size_t maxSize = kDefaultSourceLimit;           // --max-size: the most bytes of one source
  bool format = false;  // --format: the sources rewritten in the canonical layout
};

struct CommandLine {
  Options options;  // inputs set unless --help or --version
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string message;
};

// Parses the arguments or throws UsageError. Options and inputs may be mixed; after "--" every
// argument is an input, even one starting with '-' or '@'. With no input, standard input is read
// unless it is a terminal.
CommandLine parseCommandLine(int argc, char** argv);

// The text of --help.
std::string_view usage();

}  // namespace orv::orvc
