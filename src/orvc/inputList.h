// The inputs of a run: the command line's, with every response file replaced by the paths it
// lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvc/commandLine.h"

namespace orv::orvc {

struct InputList {
  std::vector<std::string> paths;  // files, folders, or "-" alone for standard input
  // More than one input, or a response file: the outputs then go into a folder (or next to the
  // sources) even when only one path is listed, so that what -o means does not depend on how long
  // a list happens to be.
  bool several = false;
};

// The inputs that `options` names; nothing when a response file cannot be read or standard input
// is named among other inputs (reported on standard error).
std::optional<InputList> listInputs(const Options& options);

}  // namespace orv::orvc
