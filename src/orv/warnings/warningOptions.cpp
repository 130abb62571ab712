/*
 * Turns command-line warning options into flags and answers from them whether a warning is shown
 * or fails the translation. A name's index in kWarningNames is also its index in `off` and
 * `error`, so setting and asking both go through indexOf().
 */
#include "orv/warnings/warningOptions.h"

#include <optional>

namespace orv {

namespace {

std::optional<size_t> indexOf(std::string_view name) {
  for (size_t i = 0; i < kWarningNames.size(); ++i) {
    if (kWarningNames[i] == name) return i;
  }
  return std::nullopt;
}

}  // namespace

bool WarningOptions::reports(std::string_view name) const {
  std::optional<size_t> index = indexOf(name);
  return !none && index && !off[*index];
}

// Looks at neither `none` nor `off`: after -Werror and -Wno-empty, "empty" is true here while
// reports() is false.
bool WarningOptions::fails(std::string_view name) const {
  std::optional<size_t> index = indexOf(name);
  return index && error[*index];
}

std::string_view namedWarning(std::string_view arg) {
  // "-W" comes last because it begins the other two forms: tried first, it would make "-Wno-empty"
  // name "no-empty".
  for (std::string_view form : {"-Werror=", "-Wno-", "-W"}) {
    if (arg.starts_with(form)) return arg.substr(form.size());
  }
  return {};
}

WarningOption takeWarningOption(std::string_view arg, WarningOptions& options) {
  if (arg == "-w") {
    options.none = true;
    return WarningOption::Taken;
  }
  if (arg == "-Werror") {
    options.error.fill(true);
    return WarningOption::Taken;
  }
  // "-W" alone is not a warning option; "-Werror=" and "-Wno-" name "", an unknown name.
  if (!arg.starts_with("-W") || arg.size() == 2) return WarningOption::NotOne;
  std::optional<size_t> index = indexOf(namedWarning(arg));
  if (!index) return WarningOption::UnknownName;
  if (arg.starts_with("-Werror=")) {
    options.error[*index] = true;
  } else {
    options.off[*index] = arg.starts_with("-Wno-");
  }
  return WarningOption::Taken;
}

}  // namespace orv
