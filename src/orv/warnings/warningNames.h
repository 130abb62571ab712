// The names of the warnings, as -Wno-NAME and -Werror=NAME spell them.
#pragma once

#include <array>
#include <string_view>

namespace orv {

inline constexpr std::array<std::string_view, 17> kWarningNames = {
    "joined-words",   "dropped-text",    "keyword-case",     "global-variable",   "command-call",
    "keyword-prefix", "engine-rejects",  "carriage-return",  "inline-sqf-joined", "empty",
    "encoding",       "command-name",    "undeclared-local", "body-local",        "shadow",
    "arguments",      "unknown-function"};

constexpr bool isWarningName(std::string_view name) {
  for (std::string_view known : kWarningNames) {
    if (known == name) return true;
  }
  return false;
}

}  // namespace orv
