// The tokens of a source together with where each stands in it: for the front ends that point
// at tokens (an editor's hover, go to definition, completion) rather than translate them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "orv/translateOptions.h"

namespace orv {

// The tokens of a source, each with the bytes of the source it was made from: from its first
// character to its last, whitespace and comments inside it included.
class SourceTokens {
 public:
  size_t size() const { return begins_.size(); }
  std::string_view text(size_t i) const {
    return std::string_view(texts_).substr(textStarts_[i], textStarts_[i + 1] - textStarts_[i]);
  }
  size_t begin(size_t i) const { return begins_[i]; }  // offset of its first byte
  size_t end(size_t i) const { return ends_[i]; }      // offset just past its last byte
  // The token as `source` (the text it was made from) writes it, for showing and inserting. The
  // token text differs from it where whitespace or comments were dropped, and where bytes from
  // 0x80 were converted, each into the character of its value.
  std::string spelling(std::string_view source, size_t i) const;

 private:
  friend SourceTokens tokenizeWithPlaces(std::string_view source, SqfMode mode);
  std::string texts_;               // every token's text, one after another
  std::vector<size_t> textStarts_;  // where each starts in texts_, and one past the last
  std::vector<size_t> begins_;
  std::vector<size_t> ends_;
};

// The tokens of `source` as a translation in `mode` reads them, with their places.
SourceTokens tokenizeWithPlaces(std::string_view source, SqfMode mode);

}  // namespace orv
