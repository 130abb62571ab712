// SQF commands often written as statements, spelled as SQF spells them. Orv's call statement
// `name(…)` calls a function held in a variable, so one of these names there most likely means
// the command, which Orv writes `$name()(…)`. The command-call warning looks names up here.
#pragma once

#include <array>
#include <string_view>

namespace orv {

inline constexpr std::array<std::string_view, 26> kStatementCommands = {
    "hint",         "hintSilent",       "hintC",
    "sleep",        "uiSleep",          "diag_log",
    "systemChat",   "sideChat",         "globalChat",
    "groupChat",    "vehicleChat",      "commandChat",
    "titleText",    "cutText",          "playSound",
    "playMusic",    "publicVariable",   "deleteVehicle",
    "deleteMarker", "execVM",           "endMission",
    "skipTime",     "removeAllWeapons", "enableSaving",
    "forceRespawn", "copyToClipboard"};

constexpr bool isStatementCommand(std::string_view name) {
  for (std::string_view command : kStatementCommands) {
    if (command == name) return true;
  }
  return false;
}

}  // namespace orv
