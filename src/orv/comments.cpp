#include "orv/comments.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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

// The quote rule over 64 bytes at once, as bitmasks (bit k for byte k): the state before them is
// `inString` and `escaped` (the first byte is escaped), and after them the same two.
struct QuoteBlock {
  static constexpr size_t kBytes = 64;

  bool inString = false;
  bool escaped = false;

  // Bit k set when byte k of the block at `p` equals `wanted`.
  static uint64_t bytesEqual(const char* p, char wanted) {
    uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi8(wanted);
    for (int k = 0; k < 4; ++k) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, c)))}
              << (16 * k);
    }
#else
    for (size_t k = 0; k < kBytes; ++k) bits |= uint64_t{p[k] == wanted} << k;
#endif
    return bits;
  }

  // Where a comment may open in the block at `p`: a slash outside a string followed by a slash or
  // a star (the last byte's follower is in the next block: a maybe). Sets `protectedBits` (the
  // bytes an unescaped backslash escapes) and `insideBits` (bit k: inside a string after byte k),
  // for the state anywhere in the block; the state after it is not yet taken.
  uint64_t commentStarts(const char* p, uint64_t& protectedBits, uint64_t& insideBits) const {
    uint64_t slashes = bytesEqual(p, '/');
    uint64_t quotes = bytesEqual(p, kQuote);
    uint64_t backslashes = bytesEqual(p, kBackslash);
    // Each unescaped backslash escapes the byte after it; escaped ones escape nothing. Rare.
    protectedBits = escaped ? 1 : 0;
    for (uint64_t rest = backslashes; rest != 0; rest &= rest - 1) {
      uint64_t bit = rest & (~rest + 1);
      if ((protectedBits & bit) == 0) protectedBits |= bit << 1;
    }
    // Each unescaped quote toggles: a prefix XOR.
    uint64_t toggles = quotes & ~protectedBits;
    for (int shift = 1; shift < 64; shift *= 2) toggles ^= toggles << shift;
    insideBits = inString ? ~toggles : toggles;
    uint64_t markers = slashes | bytesEqual(p, '*');
    return slashes & ~insideBits & (markers >> 1 | uint64_t{1} << 63);
  }

  // The state after the whole block, from the masks of commentStarts().
  void takeAll(const char* p, uint64_t protectedBits, uint64_t insideBits) {
    inString = (insideBits >> 63) != 0;
    // The last byte escapes the next block's first if it is an unescaped backslash.
    escaped = p[kBytes - 1] == kBackslash && (protectedBits >> 63) == 0;
  }
};

}  // namespace

// The fallback is neither '/' nor '*', so a slash ending the code stays text.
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
    // A source byte yields at most one output byte, so this bound keeps the copy inside the
    // window.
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
    // Passes the lone slash or the comment's last character, line feed included: "a//x\nb" gives
    // "ab".
    ++i;
  }
  return i;
}

size_t appendWithoutComments(std::string_view code, size_t i, char* window, size_t& size,
                             size_t limit, QuoteRule& quotes) {
  const char* data = code.data();
  // Sixty-four bytes at a time while they fit: strings are found by bitmasks, and a block with no
  // comment opening outside them is copied whole.
  QuoteBlock block{quotes.inString(), quotes.protectsNext()};
  while (i + QuoteBlock::kBytes <= code.size() && size + QuoteBlock::kBytes <= limit) {
    uint64_t protectedBits = 0;
    uint64_t insideBits = 0;
    uint64_t starts = block.commentStarts(data + i, protectedBits, insideBits);
    for (; starts != 0; starts &= starts - 1) {
      auto k = static_cast<size_t>(std::countr_zero(starts));
      char following = nextChar(code, i + k);
      if (following != '/' && following != '*') continue;
      // Copy up to the comment and skip it; the state before its slash holds after it (an
      // escaping backslash before it escapes the character after it).
      std::memcpy(window + size, data + i, k);
      size += k;
      block.inString = false;  // a comment opens only outside strings
      block.escaped = ((protectedBits >> k) & 1) != 0;
      i = (following == '/' ? skipSingleLineComment(code, i + k + 1)
                            : skipMultiLineComment(code, i + k + 1)) +
          1;
      break;
    }
    if (starts != 0) continue;
    std::memcpy(window + size, data + i, QuoteBlock::kBytes);
    size += QuoteBlock::kBytes;
    block.takeAll(data + i, protectedBits, insideBits);
    i += QuoteBlock::kBytes;
  }
  quotes = QuoteRule{};
  if (block.inString) quotes.take(kQuote);
  if (block.escaped) quotes.take(kBackslash);
  // The rest a character at a time, where the quote rule needs them.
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
