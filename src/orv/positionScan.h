// Token positions in the source, recomputed on demand for failure reports.
//
// The tokenizer keeps no positions, so that a successful run pays nothing for them.
// scanTokenPositions rescans the source with the same rules, written plainly a character at a
// time, and gives each token's first and last source offsets (comments included) and the text
// dropped at the end. Tests and fuzz targets check the fast tokenizer against it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "orv/lexicalRules.h"
#include "orv/translateOptions.h"

namespace orv {

inline constexpr size_t kNoOffset = static_cast<size_t>(-1);

// One token as the position scan sees it.
struct PositionedToken {
  size_t index = 0;  // index in the token list
  size_t first = 0;  // source offset of the token's first character
  size_t last = 0;   // source offset of its last character
  // Where a report points: the first character that is not a CR, since a token starting with one
  // (after a CR LF) began on the line before; `first` if there is none.
  size_t caret = 0;
  std::string_view text;  // its text, converted as in the token list; without texts, only its
                          // first eight bytes (enough for a keyword, delimiter or label)
};

// What the scan found at the end of the source.
struct ScanEnd {
  size_t tokenCount = 0;
  bool complete = false;               // false if the visitor stopped the scan early
  bool sawComment = false;             // some comment was removed
  size_t lastTokenEnd = 0;             // offset just past the last token
  size_t droppedText = kNoOffset;      // pending text dropped at the end: its first character
  size_t droppedCaret = kNoOffset;     // and its first that is not a CR, if any
  size_t unclosedString = kNoOffset;   // the opening quote of an unclosed string literal
  size_t unclosedComment = kNoOffset;  // the "/*" of a block comment that runs to the end
};

// What comment removal found.
struct CommentScan {
  bool complete = true;                // false if the caller stopped it early
  bool sawComment = false;             // some comment was removed
  size_t unclosedComment = kNoOffset;  // the "/*" of a block comment that runs to the end
};

// Comment removal, one character at a time, from offset `from` on: `keep(c, offset)` gets each
// comment-free character with its offset in `source`, in order, until it returns false, and
// `comment(begin, end)` each comment removed, from its first byte to just past its last. No comment
// opens where `inString()` says that the characters kept so far leave a string literal open.
template <typename InString, typename Keep, typename Comment>
CommentScan forEachCommentFreeCharacter(std::string_view source, size_t from, InString&& inString,
                                        Keep&& keep, Comment&& comment) {
  CommentScan scan;
  size_t i = from;
  while (i < source.size()) {
    char c = source[i];
    char following = i + 1 < source.size() ? source[i + 1] : '\0';
    bool opens = c == '/' && (following == '/' || following == '*') && !inString();
    if (opens && following == '/') {
      // A line comment runs up to and including its line feed.
      scan.sawComment = true;
      size_t lineFeed = source.find('\n', i + 2);
      size_t end = lineFeed == source.npos ? source.size() : lineFeed + 1;
      comment(i, end);
      i = end;
    } else if (opens) {
      // A block comment runs through the first "*/" whose star is past the slash; the opening
      // star may serve as the closing one.
      scan.sawComment = true;
      size_t close = source.find("*/", i + 1);
      size_t end = close == source.npos ? source.size() : close + 2;
      if (close == source.npos) scan.unclosedComment = i;
      comment(i, end);
      i = end;
    } else {
      if (!keep(c, i)) {
        scan.complete = false;
        return scan;
      }
      ++i;
    }
  }
  return scan;
}

// The same by `mode`'s rules: in engine mode comment markers inside a string literal are text,
// strings found by the quote rule over the characters kept.
template <typename Keep, typename Comment>
CommentScan forEachCommentFreeCharacter(std::string_view source, SqfMode mode, size_t from,
                                        Keep&& keep, Comment&& comment) {
  if (mode != SqfMode::Engine) {
    return forEachCommentFreeCharacter(
        source, from, [] { return false; }, std::forward<Keep>(keep),
        std::forward<Comment>(comment));
  }
  QuoteRule quotes;
  return forEachCommentFreeCharacter(
      source, from, [&quotes] { return quotes.inString(); },
      [&quotes, &keep](char c, size_t offset) {
        quotes.take(c);
        return keep(c, offset);
      },
      std::forward<Comment>(comment));
}

template <typename Keep>
CommentScan forEachCommentFreeCharacter(std::string_view source, SqfMode mode, size_t from,
                                        Keep&& keep) {
  return forEachCommentFreeCharacter(source, mode, from, std::forward<Keep>(keep),
                                     [](size_t, size_t) {});
}

// The same by literal mode's rules, from the start.
template <typename Keep>
CommentScan forEachCommentFreeCharacter(std::string_view source, Keep&& keep) {
  return forEachCommentFreeCharacter(source, SqfMode::Literal, 0, std::forward<Keep>(keep));
}

// Called for each token in order; returning false stops the scan.
using PositionVisitor = std::function<bool(const PositionedToken&)>;

// Scans `source` (as read, comments included) by the lexical rules of `mode`. With `withTexts`
// each token's text is built as the tokenizer builds it; without, only the few bytes the keyword
// test needs are kept. Linear time; memory does not grow with the token count.
ScanEnd scanTokenPositions(std::string_view source, bool withTexts, const PositionVisitor& visit,
                           SqfMode mode = SqfMode::Literal);

}  // namespace orv
