// A diagnostic: one error or warning about a source, with the notes that explain it. Failure
// reports, orvc's warnings and the language server all use this one value; the GNU text is made
// from it by renderDiagnostics (diagnostics.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "orv/positionScan.h"

namespace orv {

enum class Severity { Error, Warning };

// A place in the source: its offset in the text as read, and where a reader finds it. A note or
// diagnostic about the file as a whole has no place (offset kNoOffset, line and column 0).
struct SourcePlace {
  size_t offset = kNoOffset;
  size_t line = 0;    // 1-based
  size_t column = 0;  // 1-based, in characters
};

struct DiagnosticNote {
  SourcePlace place;
  std::string message;
  bool excerpt = false;  // the source line and a caret follow the note's line
};

struct Diagnostic {
  Severity severity = Severity::Error;
  // A warning's name, as in -Wno-NAME; empty for a failure of the translation. An error with a
  // name is a warning that -Werror made fail.
  std::string name;
  std::string file;
  SourcePlace place;
  std::string message;
  std::vector<DiagnosticNote> notes;
};

}  // namespace orv
