/*
 * Flattens the command line's inputs into one list in the order given, stopping at the first
 * response file that reports a problem.
 */
#include "orvc/inputList.h"

#include <algorithm>

#include "orvc/report.h"
#include "orvc/responseFile.h"

namespace orv::orvc {

std::optional<InputList> listInputs(const Options& options) {
  InputList list;
  for (const InputArgument& input : options.inputs) {
    if (!input.responseFile) {
      list.paths.push_back(input.path);
      continue;
    }
    if (std::string problem = readResponseFile(input.path, list.paths); !problem.empty()) {
      say(problem);
      return std::nullopt;
    }
    list.several = true;
  }
  list.several = list.several || list.paths.size() > 1;
  // Checked after expansion, so a "-" listed in a response file is refused too, even as its only
  // entry.
  if (list.several && std::find(list.paths.begin(), list.paths.end(), "-") != list.paths.end()) {
    say(usageMessage("standard input ('-') cannot be one of several inputs"));
    return std::nullopt;
  }
  return list;
}

}  // namespace orv::orvc
