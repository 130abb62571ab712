// Which warnings are reported and which fail the translation, from the options -w, -WNAME,
// -Wno-NAME, -Werror and -Werror=NAME. One parser, so that orvc and the language server agree.
#pragma once

#include <array>
#include <string_view>

#include "orv/warnings/warningNames.h"

namespace orv {

struct WarningOptions {
  std::array<bool, kWarningNames.size()> off{};    // -Wno-NAME (-WNAME turns it on again)
  std::array<bool, kWarningNames.size()> error{};  // -Werror=NAME, or all of them with -Werror
  bool none = false;                               // -w: no warnings at all

  // `name` is one of kWarningNames.
  bool reports(std::string_view name) const;
  bool fails(std::string_view name) const;
};

enum class WarningOption {
  Taken,        // a warning option, applied
  UnknownName,  // a warning option's form with an unknown name; nothing applied
  NotOne,       // not a warning option
};

// Applies `arg` to `options` if it is a warning option.
WarningOption takeWarningOption(std::string_view arg, WarningOptions& options);
// The NAME of -WNAME, -Wno-NAME or -Werror=NAME; empty for anything else.
std::string_view namedWarning(std::string_view arg);

}  // namespace orv
