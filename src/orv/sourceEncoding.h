// Whether a source is UTF-8, which decides how engine mode reads its bytes from 0x80
// (lexicalRules.h): as they are when the whole source is UTF-8, each converted when it is not.
#pragma once

#include <cstddef>
#include <string_view>

namespace orv {

// The offset of the first byte of `text` that starts no well-formed UTF-8 sequence (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate); npos when there is
// none. ASCII is checked 32 bytes at a time.
size_t firstByteNotUtf8(std::string_view text);

// Whether the whole source is UTF-8, found on the first ask: a lexer asks only once it meets a byte
// from 0x80, so an ASCII source costs no check at all.
class SourceEncoding {
 public:
  explicit SourceEncoding(std::string_view source) : source_(source) {}
  bool utf8() {
    if (known_ == Known::No) {
      known_ = firstByteNotUtf8(source_) == std::string_view::npos ? Known::Utf8 : Known::Bytes;
    }
    return known_ == Known::Utf8;
  }

 private:
  enum class Known : unsigned char { No, Utf8, Bytes };
  std::string_view source_;
  Known known_ = Known::No;
};

}  // namespace orv
