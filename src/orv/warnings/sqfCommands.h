// SQF commands often written as statements, spelled as SQF spells them: those marked `statement`
// in sqfCommandNames.txt. Orv's call statement `name(…)` calls a function held in a variable, so
// one of these names there most likely means the command, which Orv writes `$name()(…)`. The
// command-call warning looks names up here.
#pragma once

#include <string_view>
#include <vector>

#include "orv/warnings/sqfCommandNames.h"

namespace orv {

inline bool isStatementCommand(std::string_view name) {
  static const std::vector<std::string_view> statements = [] {
    std::vector<std::string_view> found;
    for (const SqfCommandName& command : sqfCommandNames()) {
      if (command.statement) found.push_back(command.name);
    }
    return found;
  }();
  for (std::string_view command : statements) {
    if (command == name) return true;
  }
  return false;
}

}  // namespace orv
