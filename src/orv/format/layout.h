// The canonical layout, written token by token: what goes between two tokens follows from the
// two and from where the statement stands (its depth, a `for` header, a case label, an sqf
// block), and the comments between them go where they stood.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orv/tokenList.h"

namespace orv {

inline constexpr size_t kNoFormatToken = static_cast<size_t>(-1);

// What the layout reads of a source: engine mode's tokens with their places, the comments, what
// the lexer dropped at the end, and the token a translation fails at.
struct LayoutSource {
  std::string_view text;
  TokenList tokens;
  std::vector<size_t> begins;                       // offset of each token's first byte
  std::vector<size_t> ends;                         // just past its last
  std::vector<std::pair<size_t, size_t>> comments;  // [begin, end) of each, in order
  size_t droppedText = static_cast<size_t>(-1);     // where text dropped at the end begins
  bool unclosedComment = false;                     // a block comment runs to the end
  size_t failureToken = kNoFormatToken;             // the token the translation fails at
  bool utf8 = true;                                 // the whole text is UTF-8
};

// A statement of the layout: tokens [first, last), inside the statement `parent` (or none).
struct LaidStatement {
  size_t first = 0;
  size_t last = 0;
  size_t parent = kNoFormatToken;
};

struct Layout {
  std::string text;
  size_t keptFrom = 0;  // source offset from which the text is the source's own
  bool whole = true;    // false when a failure ended the formatting
  // Places where source and text agree, (source offset, text offset), in order: what lies
  // between two of them in the source became what lies between them in the text.
  std::vector<std::pair<size_t, size_t>> anchors;
  std::vector<LaidStatement> statements;  // in order of their first tokens
};

Layout layOut(const LayoutSource& source, bool withAnchors);

}  // namespace orv
