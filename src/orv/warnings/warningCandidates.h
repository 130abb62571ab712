// Whether a source may hold a warning that only its text shows (joined words, a keyword split off
// a name, a carriage return, text dropped at the end). One fast pass over the bytes, so that a
// clean source pays for no position scan. False positives are allowed, false negatives never.
#pragma once

#include <string_view>

#include "orv/translateOptions.h"

namespace orv {

bool mayHaveTextWarnings(std::string_view source, SqfMode mode);

}  // namespace orv
