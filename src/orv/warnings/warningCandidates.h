// Whether a source may hold a warning that only its text shows (joined words, a keyword that
// splits a name, a carriage return, text dropped at the end): one quick pass over the bytes, so
// that a source without any pays for no position scan. It may say yes for a source that turns out
// to have none; it never says no for one that has one.
#pragma once

#include <string_view>

#include "orv/translateOptions.h"

namespace orv {

bool mayHaveTextWarnings(std::string_view source, SqfMode mode);

}  // namespace orv
