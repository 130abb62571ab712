// Positions in a text, as the library counts them and as the Language Server Protocol does.
//
// The library ends lines at line feeds and counts columns in characters: a valid UTF-8 sequence,
// or a stray byte. The protocol ends lines at LF, CR LF or a lone CR, and counts columns in UTF-16
// code units: two for a character outside the Basic Multilingual Plane (four UTF-8 bytes), one
// for any other character or stray byte.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "orv/report/sourcePlaces.h"

namespace orv::lsp {

using orv::characterLength;  // the library's: a UTF-8 sequence, or one byte that is none

// A place in the protocol's terms: zero-based line and UTF-16 code unit.
struct Position {
  size_t line = 0;
  size_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Range {
  Position start;
  Position end;
};

// The protocol's line starts of a text, for converting offsets both ways. Refers to the text,
// which must outlive it. A lookup takes the same time on a line of any length: a long line has
// marks at fixed steps, each with the characters and code units before it.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  // The position of the character at byte `offset` (or just past the text).
  Position positionOf(size_t offset) const;
  // The byte offset of `position`: past the end of its line it is the line's end, past the last
  // line the text's end, and inside a character that character's start.
  size_t offsetOf(Position position) const;
  // The position one character after the one at `offset`, or `offset`'s own at a line's end.
  Position positionAfter(size_t offset) const;
  // The byte offset of the library's `line` and `column` (both 1-based). A column past the end of
  // its line gives the line's end, a line past the last the text's end.
  size_t offsetOfPlace(size_t line, size_t column) const;

 private:
  size_t lineEnd(size_t line) const;  // offset of the line's terminator, or the text's end

  // A character start on a long line, with the characters and UTF-16 code units before it.
  struct Mark {
    size_t offset = 0;
    size_t characters = 0;
    size_t units = 0;
  };
  // A line of at least kLongLine bytes, up to its line feed (or the text's end).
  struct LongLine {
    size_t start = 0;
    bool ascii = false;       // one byte a character and a code unit: no marks needed
    std::vector<Mark> marks;  // [k]: the first character start at or after start + k * kMarkStep
  };
  // The place to walk from, towards `offset` on the line starting at `start`: the line's start, or
  // the last mark before it that `before` allows.
  template <typename Before>
  Mark walkFrom(size_t start, Before before) const;
  void markLongLines(const std::vector<size_t>& starts);
  const LongLine* longLineAt(size_t start) const;

  std::string_view text_;
  std::vector<size_t> starts_;  // offset of each line's first byte
  // The library's line starts; empty unless a lone carriage return makes them differ from starts_.
  std::vector<size_t> lineFeedStarts_;
  std::vector<LongLine> longLines_;  // by start
};

}  // namespace orv::lsp
