// An offset of the source as a reader finds it: line, column in characters, and the line's text.
// Reports ask for many places of one source, mostly in order, so a finder goes on from the last
// place found instead of counting lines from the start each time.
#pragma once

#include <cstddef>
#include <string_view>

#include "orv/report/diagnostic.h"

namespace orv {

// Bytes in the character that starts at text[i]: a well-formed UTF-8 sequence, or else one byte.
size_t characterLength(std::string_view text, size_t i);

struct LinePlace {
  size_t line = 1;        // 1-based line number
  size_t column = 1;      // 1-based, in characters
  std::string_view text;  // the line without its line feed and the carriage returns before it
};

class PlaceFinder {
 public:
  explicit PlaceFinder(std::string_view source) : source_(source) {}

  // The place of `offset`; an offset inside a character stands under that character.
  LinePlace at(size_t offset);
  SourcePlace sourcePlace(size_t offset) {
    LinePlace place = at(offset);
    return {offset, place.line, place.column};
  }

 private:
  std::string_view source_;
  size_t line_ = 1;                          // the line that begins at lineBegin_
  size_t lineBegin_ = 0;                     // where the line of the place found last begins
  size_t lineEnd_ = std::string_view::npos;  // where it ends, once found
  // Cache of the last column found: in the line at columnLine_, the character columnAt_ bytes in
  // is in column column_.
  size_t columnLine_ = std::string_view::npos;
  size_t columnAt_ = 0;
  size_t column_ = 1;
};

}  // namespace orv
