#include "lsp/settings.h"

#include "lsp/log.h"
#include "orv/warnings/warningOptions.h"

namespace orv::lsp {

namespace {

// The form orvc's command line takes: "-w", or "-W" and a name ("-Wno-joined-words", "-Werror",
// "-Werror=joined-words").
bool isWarningOption(const std::string& option) {
  return option == "-w" || (option.size() > 2 && option.starts_with("-W"));
}

// A value for the log: a string or another scalar as JSON, an array or object by its kind alone,
// since writing one out would recurse as deep as the client nests it.
std::string described(const nlohmann::json& value) {
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

CheckOptions applySettings(CheckOptions current, const nlohmann::json& settings,
                           std::vector<std::string>* unknown) {
  if (!settings.is_object()) return current;
  auto nested = settings.find("orv");
  const nlohmann::json& own = nested != settings.end() && nested->is_object() ? *nested : settings;
  if (auto mode = own.find("mode"); mode != own.end()) {
    const std::string* name = mode->get_ptr<const std::string*>();
    if (name && *name == "engine") {
      current.mode = Mode::Engine;
    } else if (name && *name == "literal") {
      current.mode = Mode::Literal;
    } else {
      logLine("setting 'mode' must be \"engine\" or \"literal\"; it stays as it was");
    }
  }
  if (auto warnings = own.find("warnings"); warnings != own.end()) {
    if (!warnings->is_array()) {
      logLine("setting 'warnings' must be a list of options such as \"-Wno-joined-words\"");
      return current;
    }
    current.warningOptions.clear();
    for (const nlohmann::json& option : *warnings) {
      orv::WarningOptions parsed;
      if (option.is_string() && orv::takeWarningOption(option.get<std::string>(), parsed) ==
                                    orv::WarningOption::UnknownName) {
        // As orvc's error, which stops a run there; here the rest still applies.
        std::string message =
            "setting 'warnings': unknown warning '" +
            std::string(orv::namedWarning(option.get<std::string>())) + "' in " +
            option.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
            "; it is left out";
        logLine(message);
        if (unknown) unknown->push_back(message);
      } else if (option.is_string() && isWarningOption(option.get<std::string>())) {
        current.warningOptions.push_back(option.get<std::string>());
      } else {
        logLine("setting 'warnings': " + described(option) + " is no -W option; it is left out");
      }
    }
  }
  return current;
}

}  // namespace orv::lsp
