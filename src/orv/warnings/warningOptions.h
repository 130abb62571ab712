// Which warnings a translation reports and which of them fail it, as the command-line options -w,
// -WNAME, -Wno-NAME, -Werror and -Werror=NAME say. orvc and the language server read them alike.
#pragma once

#include <array>
#include <string_view>

#include "orv/warnings/warningNames.h"

namespace orv {

struct WarningOptions {
  std::array<bool, kWarningNames.size()> off{};    // -Wno-NAME (-WNAME turns it on again)
  std::array<bool, kWarningNames.size()> error{};  // -Werror=NAME, or all of them with -Werror
  bool none = false;                               // -w: no warnings at all

  // For a name of kWarningNames.
  bool reports(std::string_view name) const;
  bool fails(std::string_view name) const;
};

enum class WarningOption {
  Taken,        // one of the options above, now in the WarningOptions
  UnknownName,  // one of their forms, naming no warning; nothing taken
  NotOne,       // no warning option at all
};

// Takes `arg` into `options` when it is one of the options above.
WarningOption takeWarningOption(std::string_view arg, WarningOptions& options);
// The warning that `arg`, in one of the forms -WNAME, -Wno-NAME and -Werror=NAME, names; empty for
// anything else.
std::string_view namedWarning(std::string_view arg);

}  // namespace orv
