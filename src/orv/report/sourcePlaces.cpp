#include "orv/report/sourcePlaces.h"

#include "orv/lexicalRules.h"

namespace orv {

size_t characterLength(std::string_view text, size_t i) {
  return utf8SequenceLength(text, i);
}

LinePlace PlaceFinder::at(size_t offset) {
  if (offset < lineBegin_) {
    // Back to the line of `offset`, counting the line feeds on the way.
    size_t begin = source_.rfind('\n', offset == 0 ? 0 : offset - 1);
    begin = begin == source_.npos || offset == 0 ? 0 : begin + 1;
    for (size_t i = begin; i < lineBegin_; ++i) line_ -= source_[i] == '\n';
    lineBegin_ = begin;
    lineEnd_ = source_.npos;
  }
  // Forward line by line; each line's end is found once, however many places it holds.
  for (;;) {
    if (lineEnd_ == source_.npos) {
      lineEnd_ = source_.find('\n', lineBegin_);
      if (lineEnd_ == source_.npos) lineEnd_ = source_.size();
    }
    if (lineEnd_ >= offset || lineEnd_ == source_.size()) break;
    ++line_;
    lineBegin_ = lineEnd_ + 1;
    lineEnd_ = source_.npos;
  }
  LinePlace place;
  place.line = line_;
  std::string_view line = source_.substr(lineBegin_, lineEnd_ - lineBegin_);
  // Further along the same line, go on from the last column found.
  size_t i = 0;
  if (columnLine_ == lineBegin_ && columnAt_ <= offset - lineBegin_) {
    i = columnAt_;
    place.column = column_;
  }
  while (i < line.size()) {
    size_t next = i + characterLength(line, i);
    if (next > offset - lineBegin_) break;
    i = next;
    ++place.column;
  }
  columnLine_ = lineBegin_;
  columnAt_ = i;
  column_ = place.column;
  // Carriage returns that end the line are part of the line end: an offset on one is just past
  // the shown text.
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  place.text = line;
  return place;
}

}  // namespace orv
