// A source's tokens with their positions in it, for front ends that point at tokens (an editor's
// hover, go to definition, completion) rather than translate them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "orv/translateOptions.h"

namespace orv {

// A source's tokens, each with the range of source bytes it was made from: first character to
// last, including whitespace and comments inside it.
class SourceTokens {
 public:
  size_t size() const { return begins_.size(); }
  std::string_view text(size_t i) const {
    return std::string_view(texts_).substr(textStarts_[i], textStarts_[i + 1] - textStarts_[i]);
  }
  size_t begin(size_t i) const { return begins_[i]; }  // offset of its first byte
  size_t end(size_t i) const { return ends_[i]; }      // offset just past its last byte
  // The token as written in `source` (the text it came from), for display and insertion. The
  // token text differs where whitespace or comments were dropped, where bytes from 0x80 were
  // converted to UTF-8, and in engine mode where a string's escapes are written in SQF's form.
  std::string spelling(std::string_view source, size_t i) const;

 private:
  friend SourceTokens tokenizeWithPlaces(std::string_view source, SqfMode mode);
  std::string texts_;               // every token's text, concatenated
  std::vector<size_t> textStarts_;  // each text's start in texts_, plus one past the last
  std::vector<size_t> begins_;
  std::vector<size_t> ends_;
  SqfMode mode_ = SqfMode::Literal;
};

// The tokens of `source` as a `mode` translation reads them, with their positions.
SourceTokens tokenizeWithPlaces(std::string_view source, SqfMode mode);

}  // namespace orv
