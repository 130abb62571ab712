#include "orv/comments.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv {

namespace {

// The first byte in [i, stop) that the quote rule or a comment may need: a quote or a backslash,
// and outside a string also a slash; `stop` if none. Sixteen bytes at a time.
size_t nextQuotingByte(std::string_view code, size_t i, size_t stop, bool inString) {
  const char* data = code.data();
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8(kQuote);
  const __m128i backslash = _mm_set1_epi8(kBackslash);
  const __m128i slash = _mm_set1_epi8(inString ? kQuote : '/');
  for (; stop - i >= 16; i += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, slash)),
                     _mm_cmpeq_epi8(chunk, backslash));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (bits != 0) return i + static_cast<size_t>(std::countr_zero(bits));
  }
#endif
  for (; i < stop; ++i) {
    char c = data[i];
    if (c == kQuote || c == kBackslash || (c == '/' && !inString)) return i;
  }
  return stop;
}

}  // namespace

char nextChar(std::string_view code, size_t i) {
  return i + 1 < code.size() ? code[i + 1] : '0';
}

size_t skipSingleLineComment(std::string_view code, size_t i) {
  size_t lineFeed = code.find('\n', i);
  return lineFeed == std::string_view::npos ? code.size() : lineFeed;
}

size_t skipMultiLineComment(std::string_view code, size_t i) {
  for (size_t k = code.find('*', i); k != std::string_view::npos; k = code.find('*', k + 1)) {
    if (nextChar(code, k) == '/') return k + 1;
  }
  return code.size() + 1;
}

size_t appendWithoutComments(std::string_view code, size_t i, char* window, size_t& size,
                             size_t limit) {
  while (i < code.size() && size < limit) {
    size_t stop = std::min(code.size(), i + (limit - size));
    const void* found = std::memchr(code.data() + i, '/', stop - i);
    size_t slash =
        found ? static_cast<size_t>(static_cast<const char*>(found) - code.data()) : stop;
    std::memcpy(window + size, code.data() + i, slash - i);
    size += slash - i;
    i = slash;
    if (i == stop) continue;
    char following = nextChar(code, i);
    if (following == '/') {
      i = skipSingleLineComment(code, i + 1);
    } else if (following == '*') {
      i = skipMultiLineComment(code, i + 1);
    } else {
      window[size++] = '/';
    }
    ++i;
  }
  return i;
}

size_t appendWithoutComments(std::string_view code, size_t i, char* window, size_t& size,
                             size_t limit, QuoteRule& quotes) {
  while (i < code.size() && size < limit) {
    // Characters the quote rule passes over are copied in runs; an escaped one is taken alone.
    if (!quotes.protectsNext()) {
      size_t stop = std::min(code.size(), i + (limit - size));
      size_t at = nextQuotingByte(code, i, stop, quotes.inString());
      std::memcpy(window + size, code.data() + i, at - i);
      size += at - i;
      i = at;
      if (i == stop) continue;
    }
    char c = code[i];
    // A comment opens outside strings, also after an escaping backslash, which then escapes the
    // character after the comment.
    if (c == '/' && !quotes.inString()) {
      char following = nextChar(code, i);
      if (following == '/') {
        i = skipSingleLineComment(code, i + 1) + 1;
        continue;
      }
      if (following == '*') {
        i = skipMultiLineComment(code, i + 1) + 1;
        continue;
      }
    }
    quotes.take(c);
    window[size++] = c;
    ++i;
  }
  return i;
}

std::string removeComments(std::string_view code, SqfMode mode) {
  // Comment-free text is never longer than the code, so one call fills it.
  std::string newcode(code.size(), '\0');
  size_t size = 0;
  if (mode == SqfMode::Engine) {
    QuoteRule quotes;
    appendWithoutComments(code, textStart(code, mode), newcode.data(), size, code.size(), quotes);
  } else {
    appendWithoutComments(code, 0, newcode.data(), size, code.size());
  }
  newcode.resize(size);
  return newcode;
}

}  // namespace orv
