/*
 * Converts between byte offsets, the protocol's positions and the library's line and column
 * places. The constructor finds the line starts and then measures the long lines; lookups
 * afterwards only read these tables. A lookup first settles the line, then either does plain
 * arithmetic on a long ASCII line or walks characters from the nearest mark. The tables hold
 * offsets into the viewed text, so that text must not change while the index is in use.
 */
#include "lsp/positions.h"

#include <algorithm>

namespace orv::lsp {

namespace {

// UTF-16 code units of a character `length` bytes long.
size_t unitsOf(size_t length) {
  // UTF-8 needs four bytes only above U+FFFF, where UTF-16 needs a surrogate pair.
  return length == 4 ? 2 : 1;
}

// From this many bytes a line gets marks, one each kMarkStep bytes: a lookup then walks at most a
// step and a character, whatever the line's length.
constexpr size_t kLongLine = 1024;
constexpr size_t kMarkStep = 256;

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  // Most texts have no carriage return at all; their lines are found a line feed at a time.
  if (text.find('\r') == text.npos) {
    for (size_t at = text.find('\n'); at != text.npos; at = text.find('\n', at + 1)) {
      // A final line feed opens an empty last line: "a\n" has the starts 0 and 2.
      starts_.push_back(at + 1);
    }
    markLongLines(starts_);
    return;
  }
  bool loneCarriageReturns = false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool lineFeed = text[i] == '\n';
    // The carriage return of a CR LF pair is passed over, since its line feed adds the start.
    // "a\r\nb\rc" gives the starts 0, 3 and 5, but the line feed starts 0 and 3.
    bool loneCarriageReturn = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
    if (lineFeed || loneCarriageReturn) starts_.push_back(i + 1);
    loneCarriageReturns = loneCarriageReturns || loneCarriageReturn;
  }
  if (loneCarriageReturns) {
    lineFeedStarts_.push_back(0);
    for (size_t at = text.find('\n'); at != text.npos; at = text.find('\n', at + 1)) {
      lineFeedStarts_.push_back(at + 1);
    }
  }
  // Marks run from a line's start to its line feed, which covers the protocol's line from there
  // and the library's alike.
  std::vector<size_t> all = starts_;
  all.insert(all.end(), lineFeedStarts_.begin(), lineFeedStarts_.end());
  std::sort(all.begin(), all.end());
  // `longLineAt` searches by start, so the records must be made in ascending order, one for each
  // start.
  all.erase(std::unique(all.begin(), all.end()), all.end());
  markLongLines(all);
}

void LineIndex::markLongLines(const std::vector<size_t>& starts) {
  for (size_t start : starts) {
    size_t lineFeed = text_.find('\n', start);
    size_t end = lineFeed == text_.npos ? text_.size() : lineFeed;
    if (end - start < kLongLine) continue;
    LongLine line;
    line.start = start;
    std::string_view bytes = text_.substr(start, end - start);
    line.ascii = std::all_of(bytes.begin(), bytes.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!line.ascii) {
      Mark at{start, 0, 0};
      // `at` carries on from mark to mark, so a line's characters are counted in one pass. A mark
      // never falls inside a character: if a two-byte one begins 255 bytes into the line, the mark
      // for step 256 lies at 257.
      for (size_t next = start; next <= end; next += kMarkStep) {
        while (at.offset < next && at.offset < end) {
          size_t length = characterLength(text_, at.offset);
          ++at.characters;
          at.units += unitsOf(length);
          at.offset += length;
        }
        line.marks.push_back(at);
      }
    }
    longLines_.push_back(std::move(line));
  }
}

const LineIndex::LongLine* LineIndex::longLineAt(size_t start) const {
  // Only an exact start matches; a null result means the line is short and has to be walked from
  // its start.
  auto found = std::lower_bound(longLines_.begin(), longLines_.end(), start,
                                [](const LongLine& line, size_t at) { return line.start < at; });
  return found != longLines_.end() && found->start == start ? &*found : nullptr;
}

template <typename Before>
LineIndex::Mark LineIndex::walkFrom(size_t start, Before before) const {
  const LongLine* line = longLineAt(start);
  if (!line || line->marks.empty()) return {start, 0, 0};
  // `before` must hold for a leading run of marks and for none after it. It does for upper limits
  // on offset, characters or units, as these never decrease along a line.
  auto after = std::partition_point(line->marks.begin(), line->marks.end(), before);
  return after == line->marks.begin() ? Mark{start, 0, 0} : *(after - 1);
}

size_t LineIndex::lineEnd(size_t line) const {
  if (line + 1 >= starts_.size()) return text_.size();
  size_t end = starts_[line + 1] - 1;  // the line feed or the lone carriage return
  if (text_[end] == '\n' && end > starts_[line] && text_[end - 1] == '\r') --end;
  return end;
}

Position LineIndex::positionOf(size_t offset) const {
  offset = std::min(offset, text_.size());
  auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  Position position;
  position.line = static_cast<size_t>(after - starts_.begin()) - 1;
  size_t start = starts_[position.line];
  // An offset within the line's terminator counts as the line's end, so the line feed of a CR LF
  // pair gets the same position as its carriage return.
  size_t end = std::min(offset, lineEnd(position.line));
  if (const LongLine* line = longLineAt(start); line && line->ascii) {
    position.character = end - start;
    return position;
  }
  Mark from = walkFrom(start, [end](const Mark& mark) { return mark.offset <= end; });
  position.character = from.units;
  for (size_t i = from.offset; i < end;) {
    size_t length = characterLength(text_, i);
    position.character += unitsOf(length);
    i += length;
  }
  return position;
}

size_t LineIndex::offsetOf(Position position) const {
  if (position.line >= starts_.size()) return text_.size();
  size_t start = starts_[position.line];
  size_t end = lineEnd(position.line);
  if (const LongLine* line = longLineAt(start); line && line->ascii) {
    return start + std::min(position.character, end - start);
  }
  // The mark must lie neither past the line's end nor past the wanted column, as the walk below
  // only goes forward.
  Mark from = walkFrom(start, [&](const Mark& mark) {
    return mark.offset <= end && mark.units <= position.character;
  });
  size_t i = from.offset;
  for (size_t units = from.units; i < end;) {
    size_t length = characterLength(text_, i);
    // A column between the two units of a surrogate pair stops before the character: after "a", a
    // four-byte character spans units 1 to 3, so column 2 gives offset 1.
    if (units + unitsOf(length) > position.character) break;
    units += unitsOf(length);
    i += length;
  }
  return i;
}

Position LineIndex::positionAfter(size_t offset) const {
  Position position = positionOf(offset);
  if (offset < lineEnd(position.line))
    position.character += unitsOf(characterLength(text_, offset));
  return position;
}

size_t LineIndex::offsetOfPlace(size_t line, size_t column) const {
  // An empty `lineFeedStarts_` means both ways of counting lines agree.
  const std::vector<size_t>& starts = lineFeedStarts_.empty() ? starts_ : lineFeedStarts_;
  if (line > starts.size()) return text_.size();
  size_t start = starts[line == 0 ? 0 : line - 1];
  size_t before = column == 0 ? 0 : column - 1;  // characters before the place
  if (const LongLine* longLine = longLineAt(start); longLine && longLine->ascii) {
    // The library's line runs on to the line feed, so `lineEnd`, which also stops at a carriage
    // return, does not serve here.
    size_t lineFeed = text_.find('\n', start);
    size_t end = lineFeed == text_.npos ? text_.size() : lineFeed;
    return start + std::min(before, end - start);
  }
  Mark from = walkFrom(start, [before](const Mark& mark) { return mark.characters <= before; });
  size_t at = from.offset;
  for (size_t c = from.characters; c < before && at < text_.size() && text_[at] != '\n'; ++c) {
    at += characterLength(text_, at);
  }
  return at;
}

}  // namespace orv::lsp
