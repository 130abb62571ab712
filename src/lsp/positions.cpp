/*
 * Builds a table of line starts in one scan, then converts by finding a line in that table and
 * walking characters inside that line alone. Byte offsets are the common currency: protocol
 * positions and the library's places each convert to them. The tables are fixed at construction,
 * so a changed text needs a new index.
 */
#include "lsp/positions.h"

#include <algorithm>

namespace orv::lsp {

namespace {

// UTF-16 code units of a character `length` bytes long.
size_t unitsOf(size_t length) {
  return length == 4 ? 2 : 1;
}

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  // Most texts have no carriage return at all; their lines are found a line feed at a time.
  if (text.find('\r') == text.npos) {
    for (size_t at = text.find('\n'); at != text.npos; at = text.find('\n', at + 1)) {
      starts_.push_back(at + 1);
    }
    return;
  }
  // The line feed of a CR LF pair starts the next line, so the pair counts once. For "a\rb\nc"
  // starts_ becomes 0, 2, 4 and lineFeedStarts_ 0, 4.
  bool loneCarriageReturns = false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool lineFeed = text[i] == '\n';
    bool loneCarriageReturn = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
    if (lineFeed || loneCarriageReturn) starts_.push_back(i + 1);
    loneCarriageReturns = loneCarriageReturns || loneCarriageReturn;
  }
  if (!loneCarriageReturns) return;
  lineFeedStarts_.push_back(0);
  for (size_t at = text.find('\n'); at != text.npos; at = text.find('\n', at + 1)) {
    lineFeedStarts_.push_back(at + 1);
  }
}

size_t LineIndex::lineEnd(size_t line) const {
  if (line + 1 >= starts_.size()) return text_.size();
  size_t end = starts_[line + 1] - 1;  // the line feed or the lone carriage return
  // The test against the line's start keeps an empty first line from reading before the text.
  if (text_[end] == '\n' && end > starts_[line] && text_[end - 1] == '\r') --end;
  return end;
}

Position LineIndex::positionOf(size_t offset) const {
  offset = std::min(offset, text_.size());
  auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  Position position;
  position.line = static_cast<size_t>(after - starts_.begin()) - 1;
  // An offset inside the terminator counts as the line's end.
  size_t end = std::min(offset, lineEnd(position.line));
  for (size_t i = starts_[position.line]; i < end;) {
    size_t length = characterLength(text_, i);
    position.character += unitsOf(length);
    i += length;
  }
  return position;
}

size_t LineIndex::offsetOf(Position position) const {
  if (position.line >= starts_.size()) return text_.size();
  size_t end = lineEnd(position.line);
  size_t i = starts_[position.line];
  for (size_t units = 0; i < end;) {
    size_t length = characterLength(text_, i);
    // A position halfway through a two-unit character stops here, before that character.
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
  // An empty second table means both ways of counting lines agree.
  const std::vector<size_t>& starts = lineFeedStarts_.empty() ? starts_ : lineFeedStarts_;
  if (line > starts.size()) return text_.size();
  size_t at = starts[line == 0 ? 0 : line - 1];
  for (size_t c = 1; c < column && at < text_.size() && text_[at] != '\n'; ++c) {
    at += characterLength(text_, at);
  }
  return at;
}

}  // namespace orv::lsp
