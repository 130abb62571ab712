// The formatter: a source in one canonical layout, for orvc --format and the editor. Four blanks
// of indentation a body, one statement a line, a blank after ',' and around the operators that
// are tokens of their own, comments kept where they stand. It works on engine mode's tokens and
// changes only the whitespace between them (and inside joined words, written as one), so the
// formatted source translates to the same SQF, and formatting it again changes nothing. Line
// ends are the source's: CR LF when the first one between its tokens is, else LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orv/base/failure.h"

namespace orv {

// Bytes [begin, end) of the source replaced by `text`.
struct SourceEdit {
  size_t begin = 0;
  size_t end = 0;
  std::string text;
  friend bool operator==(const SourceEdit&, const SourceEdit&) = default;
};

struct Formatting {
  std::string text;  // the formatted source
  // A source that does not translate is formatted up to the statement that fails, and kept as it
  // stands from there on (from source offset `keptFrom`); `failure` says why.
  std::optional<Failure> failure;
  size_t keptFrom = 0;
  // With edits asked for: the changes that make `text` of the source, in order, none overlapping.
  std::vector<SourceEdit> edits;
};

// Formats the whole source.
Formatting formatSource(std::string_view source, bool withEdits = false);

// Whether --literal reads the source's comments and line ends as engine mode does: no carriage
// return, which --literal takes for part of a name, and no comment marker inside a string, which
// --literal takes for a comment. The formatter keeps the SQF of every source in engine mode, and of
// these in literal mode too: it moves line ends, which change what --literal makes of the others.
bool literalReadsAlike(std::string_view source);

// The edits that format the whole statements that bytes [begin, end) of `source` touch, and
// nothing outside them: the innermost statements that hold the range, or those of one body that
// it spans.
std::vector<SourceEdit> formatRange(std::string_view source, size_t begin, size_t end);

}  // namespace orv
