// One error or warning about a source, with its notes. Failure reports, orvc's warnings and the
// language server share this one value, so one function (renderDiagnostics.h) formats them all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "orv/positionScan.h"

namespace orv {

enum class Severity { Error, Warning };

// An offset in the source as read, with its line and column. A diagnostic or note about the
// whole file has none: offset kNoOffset, line and column 0.
struct SourcePlace {
  size_t offset = kNoOffset;
  size_t line = 0;    // 1-based
  size_t column = 0;  // 1-based, in characters
};

struct DiagnosticNote {
  SourcePlace place;
  std::string message;
  bool excerpt = false;  // followed by the source line and a caret
};

struct Diagnostic {
  Severity severity = Severity::Error;
  // The warning's name, as in -Wno-NAME; empty for a translation failure. An error with a name
  // is a warning that -Werror promoted.
  std::string name;
  std::string file;
  SourcePlace place;
  std::string message;
  std::vector<DiagnosticNote> notes;
};

}  // namespace orv
