// The server's settings, as a client sends them in `initializationOptions` and in
// `workspace/didChangeConfiguration`: {"mode": "engine" | "literal", "warnings": ["-Wno-NAME",
// "-Werror", "-w", ...]}, either directly or under an "orv" key ({"orv": {"mode": ...}}).
#pragma once

#include <nlohmann/json.hpp>

#include "lsp/analysis.h"

namespace orv::lsp {

// `current` with what `settings` sets; a setting that is absent stays, one of the wrong form is
// logged and stays as well.
CheckOptions applySettings(CheckOptions current, const nlohmann::json& settings);

}  // namespace orv::lsp
