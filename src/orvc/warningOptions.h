// orvc's warning options: which warnings are reported, and which of them fail their file.
#pragma once

#include <array>
#include <string_view>

#include "orv/warnings.h"

namespace orv::orvc {

struct WarningOptions {
  std::array<bool, kWarningNames.size()> off{};    // -Wno-NAME (-WNAME turns it on again)
  std::array<bool, kWarningNames.size()> error{};  // -Werror=NAME, or all of them with -Werror
  bool none = false;                               // -w: no warnings at all

  bool reports(std::string_view name) const;
  bool fails(std::string_view name) const;
};

// Takes `arg` into `options` when it is one of -w, -WNAME, -Wno-NAME, -Werror, -Werror=NAME and
// says whether it was. A name that is no warning's is a UsageError.
bool takeWarningOption(std::string_view arg, WarningOptions& options);

}  // namespace orv::orvc
