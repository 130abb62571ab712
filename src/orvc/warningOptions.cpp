/*
 * Keeps one flag per warning at its position in kWarningNames, so that the last of -WNAME and
 * -Wno-NAME taken wins.
 */
#include "orvc/warningOptions.h"

#include <string>

#include "orvc/commandLine.h"
#include "orvc/report.h"

namespace orv::orvc {

namespace {

size_t indexOf(std::string_view name) {
  for (size_t i = 0; i < kWarningNames.size(); ++i) {
    if (kWarningNames[i] == name) return i;
  }
  throw UsageError{"unknown warning " + inQuotes(name)};
}

}  // namespace

bool WarningOptions::reports(std::string_view name) const {
  return !none && !off[indexOf(name)];
}

// Looks at the error flags alone: neither -w nor -Wno-NAME changes the answer.
bool WarningOptions::fails(std::string_view name) const {
  return error[indexOf(name)];
}

bool takeWarningOption(std::string_view arg, WarningOptions& options) {
  if (arg == "-w") {
    options.none = true;
  } else if (arg == "-Werror") {
    options.error.fill(true);
  } else if (arg.starts_with("-Werror=")) {
    options.error[indexOf(arg.substr(8))] = true;
  } else if (arg.starts_with("-Wno-")) {
    options.off[indexOf(arg.substr(5))] = true;
  } else if (arg.starts_with("-W") && arg.size() > 2) {
    // Tested last, as the longer prefixes also begin with -W: -Wno-x would be looked up here as a
    // warning named no-x.
    options.off[indexOf(arg.substr(2))] = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace orv::orvc
