// A warning that the tokens show, before the position scan places it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

struct WarningFinding {
  size_t token;
  std::string_view name;
  std::string message;
  std::string note;  // at the same place, without an excerpt; empty for none
  // A note at another token, with an excerpt: its index (none: SIZE_MAX) and text.
  size_t noteToken = static_cast<size_t>(-1);
  std::string tokenNote;
  size_t noteOffset = static_cast<size_t>(-1);  // where that token stands, once placed
};

}  // namespace orv
