#include "orv/warnings/sqfCommandNames.h"

#include "orv/runFunctions.h"

namespace orv {

namespace {

constexpr SqfCommandName kNames[] = {
#include "orv/warnings/sqfCommandTable.inc"
};

}  // namespace

std::span<const SqfCommandName> sqfCommandNames() {
  return kNames;
}

bool isSqfCommandName(std::string_view name) {
  // The same case-blind set as the run's functions: one hash and, mostly, one compare.
  static const FunctionNames names = [] {
    FunctionNames set;
    for (const SqfCommandName& command : kNames) set.add(command.name);
    return set;
  }();
  return names.contains(name);
}

}  // namespace orv
