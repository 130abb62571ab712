// The server's settings, as a client sends them in `initializationOptions` and in
// `workspace/didChangeConfiguration`: {"mode": "engine" | "literal", "warnings": ["-Wno-NAME",
// "-Werror", "-w", ...]}, either directly or under an "orv" key ({"orv": {"mode": ...}}).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/analysis.h"

namespace orv::lsp {

// `current` with what `settings` sets; a setting that is absent stays, one of the wrong form is
// logged and stays as well. A warning option that names no warning is logged, left out and, when
// `unknown` is given, added to it as a message for the user.
CheckOptions applySettings(CheckOptions current, const nlohmann::json& settings,
                           std::vector<std::string>* unknown = nullptr);

}  // namespace orv::lsp
