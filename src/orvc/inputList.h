// A run's inputs: the command line's, with each response file expanded to the paths it lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvc/commandLine.h"

namespace orv::orvc {

struct InputList {
  std::vector<std::string> paths;  // files, folders, or a lone "-" for standard input
  // More than one input, or a response file: outputs then go to a folder (or beside the sources)
  // even for a single path, so that -o's meaning does not depend on a list's length.
  bool several = false;
};

// The inputs `options` names; nullopt if a response file cannot be read or "-" is one of several
// inputs (reported on stderr).
std::optional<InputList> listInputs(const Options& options);

}  // namespace orv::orvc
