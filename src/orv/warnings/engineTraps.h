// Engine mode's warnings about programs that the engine runs otherwise than they read: a name of
// an SQF command assigned (command-name), a function's `_name` that is its caller's
// (undeclared-local), a `_name` read after the body that first set it (body-local), a second
// `var` that hides the first (shadow), a call of a function of the run with another count of
// arguments (arguments), a `name(…)` that is no function and no command (unknown-function).
// They read the whole token list, in the warnings' own pass.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "orv/runFunctions.h"
#include "orv/tokenList.h"
#include "orv/warnings/warningFinding.h"

namespace orv {

// The pass in two parts that may run side by side: the names and bodies (command-name,
// undeclared-local, body-local, shadow) and the calls (arguments, unknown-function).
enum class TrapPart { Scopes, Calls };

// The findings of `part`, in token order. The tokens are read as `feed` (or the list itself) says
// they are there, while another thread may still fill the list. `run`, if given, holds the
// functions of the run (the other inputs' and maybe this source's, under `path`); the source's own
// are found in its tokens.
std::vector<WarningFinding> findEngineTraps(const TokenList& tokens, TokenFeed* feed,
                                            const RunFunctions* run, std::string_view path,
                                            TrapPart part);

}  // namespace orv
