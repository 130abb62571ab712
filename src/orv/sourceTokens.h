// A source's tokens with their positions in it, for front ends that point at tokens (an editor's
// hover, go to definition, completion) rather than translate them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orv/translateOptions.h"

namespace orv {

// A part of a token as the compiler reads it: a name (`_n` in `_n+1`), a number, a string literal
// or any other run of characters (`+`), with the source bytes from its first character to just
// past its last. Whitespace and comments dropped inside it belong to the part around them.
struct TokenPiece {
  enum class Kind { Name, Number, String, Other };
  Kind kind = Kind::Other;
  size_t begin = 0;
  size_t end = 0;
  std::string text;  // its bytes in the source, less what the lexer dropped
};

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
  // The token as written in `source` (the text it came from), for display and insertion. The
  // token text differs where whitespace or comments were dropped, where bytes from 0x80 were
  // converted to UTF-8, and in engine mode where a string's escapes are written in SQF's form.
  std::string spelling(std::string_view source, size_t i) const;
  // The parts of token i, in order: a name runs from a letter, '_' or byte from 0x80 over the
  // characters that continue it, a number from a digit, a string literal from its opening quote to
  // its closing one; nothing inside a string is a name.
  std::vector<TokenPiece> pieces(std::string_view source, size_t i) const;
  SqfMode mode() const { return mode_; }

 private:
  friend SourceTokens tokenizeWithPlaces(std::string_view source, SqfMode mode);
  std::string texts_;               // every token's text, concatenated
  std::vector<size_t> textStarts_;  // each text's start in texts_, plus one past the last
  std::vector<size_t> begins_;
  std::vector<size_t> ends_;
  SqfMode mode_ = SqfMode::Engine;
};

// The tokens of `source` as a `mode` translation reads them, with their positions.
SourceTokens tokenizeWithPlaces(std::string_view source, SqfMode mode);

// The comments of `source`, [begin, end) each, in order.
std::vector<std::pair<size_t, size_t>> commentsOf(std::string_view source, SqfMode mode);

}  // namespace orv
