// The names of SQF's commands, from the list in sqfCommandNames.txt (made into a table at build
// time). The engine refuses to assign any of them, whatever the case of its letters.
#pragma once

#include <span>
#include <string_view>

namespace orv {

struct SqfCommandName {
  std::string_view name;  // as SQF spells it
  bool statement;         // often written as a statement (hint, sleep, …)
};

std::span<const SqfCommandName> sqfCommandNames();

// Whether `name` is an SQF command, compared as SQF compares names: A-Z as a-z.
bool isSqfCommandName(std::string_view name);

}  // namespace orv
