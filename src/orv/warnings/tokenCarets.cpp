#include "orv/warnings/tokenCarets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "orv/lexicalRules.h"
#include "orv/sourceEncoding.h"

namespace orv {

namespace {

// Token bytes that may be spelled otherwise in the source: bytes from 0x80 (converted), '/' (may
// open a comment), quote and backslash (strings, escapes), and '\r', which the caret skips. A text
// without them stands in the source byte for byte.
constexpr std::array<bool, 256> notAsIs() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c >= 0x80 || c == '/' || c == kQuote || c == kBackslash || c == '\r';
  }
  return table;
}
constexpr std::array<bool, 256> kNotAsIs = notAsIs();

// The bytes a source byte outside a string adds to the token text: 0 for whitespace, 2 for a byte
// from 0x80 (converted to UTF-8; 1 as it is in engine mode's UTF-8), else 1; kSpecial for '/',
// quote and backslash, which change how the bytes after them count, and for a byte from 0x80 while
// the source's encoding is not yet known.
constexpr uint8_t kSpecial = 3;
enum class High { Converted, AsIs, Unknown };
constexpr std::array<uint8_t, 256> weights(SqfMode mode, High high) {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<unsigned char>(c);
    table[c] = c == '/' || c == kQuote || c == kBackslash ? kSpecial
               : isWhitespace(byte, mode)                 ? 0
               : c < 0x80                                 ? 1
               : high == High::Converted                  ? 2
               : high == High::AsIs                       ? 1
                                                          : kSpecial;
  }
  return table;
}
constexpr std::array<uint8_t, 256> kWeight = weights(SqfMode::Literal, High::Converted);
constexpr std::array<uint8_t, 256> kEngineWeight = weights(SqfMode::Engine, High::Converted);
constexpr std::array<uint8_t, 256> kEngineUtf8Weight = weights(SqfMode::Engine, High::AsIs);
constexpr std::array<uint8_t, 256> kEngineUnknownWeight = weights(SqfMode::Engine, High::Unknown);

// Follows the token texts through the source, keeping the lexer's quote state.
class Follower {
 public:
  Follower(std::string_view source, SqfMode mode)
      : source_(source),
        mode_(mode),
        engine_(mode == SqfMode::Engine),
        encoding_(source),
        at_(textStart(source, mode)) {}

  // Matches token `text` at the next byte the lexer keeps and sets caret(); false on a mismatch.
  // `inBlock`: the token is text of an engine-mode sqf block, whose strings keep their escapes.
  bool take(std::string_view text, bool inBlock = false) {
    if (text.empty()) return false;
    bool blanks = isWhitespace(static_cast<unsigned char>(text[0]), mode_);
    // Skip to the token's first byte.
    bool skipped = false;
    for (;;) {
      if (!skipComment()) return false;
      if (blanks || !isBlank(static_cast<unsigned char>(source_[at_]))) break;
      skipped = true;
      ++at_;
    }
    // Whitespace outside a string only ends an escape.
    if (skipped) quotes_.take(' ');
    caret_ = at_;
    if (blanks) return isBlank(static_cast<unsigned char>(source_[at_])) && takeBlanks();
    const char* from = source_.data() + at_;
    size_t same = 0;
    if (text.size() <= source_.size() - at_) {
      while (same < text.size() && from[same] == text[same] &&
             !kNotAsIs[static_cast<unsigned char>(text[same])]) {
        ++same;
      }
    }
    if (same == text.size()) {
      at_ += text.size();
      quotes_.take(text.back());
      return true;
    }
    // Slow path, byte by byte: skip comments, drop whitespace outside strings, convert bytes from
    // 0x80, and in engine mode write escapes in strings in SQF's form.
    bool caretFound = false;
    size_t taken = 0;
    auto expect = [&](std::string_view bytes) {
      if (text.compare(taken, bytes.size(), bytes) != 0) return false;
      taken += bytes.size();
      return true;
    };
    while (taken < text.size()) {
      if (!skipComment()) return false;
      auto c = static_cast<unsigned char>(source_[at_]);
      QuoteRole role = quotes_.take(static_cast<char>(c));
      bool outside = role == QuoteRole::Outside;
      if (role == QuoteRole::Backslash && engine_ && quotes_.inString() && !inBlock) {
        // The escaped character is the next byte: inside a string no comment comes between.
        if (at_ + 1 >= source_.size()) return false;
        char escaped = source_[at_ + 1];
        if (escaped == kQuote || escaped == kBackslash) {
          quotes_.take(escaped);
          if (!expect(escaped == kQuote ? kEscapedQuoteInSqf : std::string_view("\\"))) {
            return false;
          }
          at_ += 2;
          continue;
        }
      }
      if (!(outside && isWhitespace(c, mode_))) {
        char converted[kLongestUtf8] = {static_cast<char>(c)};
        size_t size = 1;
        if (c >= 0x80 && !highBytesAsIs()) {
          size = static_cast<size_t>(writeUtf8(c, converted) - converted);
        }
        if (!expect(std::string_view(converted, size))) return false;
        if (!caretFound && converted[0] != '\r') {
          caret_ = at_;
          caretFound = true;
        }
      }
      ++at_;
    }
    return true;
  }

  // Skips the source that makes `bytes` bytes of token text (as the lexer keeps and converts them),
  // from the next byte it keeps: tokens that need no caret, none of them whitespace that an sqf
  // block keeps nor text of an sqf block. False when the source does not hold exactly that many.
  bool skipKept(size_t bytes) {
    size_t kept = 0;
    bool protect = false;  // the previous byte is a backslash that escapes the next one
    for (;;) {
      const std::array<uint8_t, 256>& weights = !engine_                   ? kWeight
                                                : high_ == High::AsIs      ? kEngineUtf8Weight
                                                : high_ == High::Converted ? kEngineWeight
                                                                           : kEngineUnknownWeight;
      Skipped skipped = skipKeptBy(weights, bytes, kept, protect);
      if (skipped == Skipped::Failed) return false;
      if (skipped == Skipped::Done) break;
      // The first byte from 0x80: the source's encoding decides how the rest count.
      highBytesAsIs();
    }
    quotes_ = QuoteRule{};
    if (protect) quotes_.take(kBackslash);
    return kept == bytes;
  }

  size_t caret() const { return caret_; }

 private:
  bool isBlank(unsigned char c) { return !quotes_.inString() && isWhitespace(c, mode_); }

  enum class Skipped { Done, Failed, HighByte };

  // skipKept() by `weights`, from at_ with `counted` bytes counted so far; stops early at a byte
  // from 0x80 whose weight is not known yet.
  [[gnu::noinline]] Skipped skipKeptBy(const std::array<uint8_t, 256>& weights, size_t bytes,
                                       size_t& counted, bool& escapes) {
    const auto* text = reinterpret_cast<const unsigned char*>(source_.data());
    const size_t size = source_.size();
    // Locals, so that the loop keeps them in registers.
    size_t at = at_;
    size_t kept = counted;
    bool protect = escapes;
    Skipped skipped = Skipped::Done;
    while (kept < bytes) {
      if (at >= size) {
        skipped = Skipped::Failed;
        break;
      }
      uint8_t weight = weights[text[at]];
      if (weight < kSpecial) [[likely]] {
        kept += weight;
        ++at;
        protect = false;
        continue;
      }
      if (text[at] >= 0x80) {
        skipped = Skipped::HighByte;
        break;
      }
      at_ = at;
      if (!skipComment()) {
        skipped = Skipped::Failed;
        break;
      }
      if (at_ != at) {
        at = at_;
        continue;
      }
      // A slash that opens no comment, or an escaped quote or backslash, is an ordinary byte; a
      // backslash escapes the next one.
      bool backslash = text[at] == kBackslash;
      if (text[at] == '/' || protect || backslash) {
        ++kept;
        ++at;
        protect = backslash && !protect;
        continue;
      }
      // A string: skip to its closing quote.
      ++kept;
      at_ = at + 1;
      if (engine_ ? !skipEngineString(kept) : !skipString(kept)) {
        skipped = Skipped::Failed;
        break;
      }
      at = at_;
    }
    at_ = at;
    counted = kept;
    escapes = protect;
    return skipped;
  }

  bool highBytesAsIs() {
    if (high_ == High::Unknown) high_ = engine_ && encoding_.utf8() ? High::AsIs : High::Converted;
    return high_ == High::AsIs;
  }

  // Skips a string from after its opening quote through its closing one, adding its token bytes
  // to `kept`; false at the end of the source. Literal mode cuts comments inside it too.
  bool skipString(size_t& kept) {
    for (bool inString = true; inString;) {
      if (!skipComment()) return false;
      auto c = static_cast<unsigned char>(source_[at_]);
      kept += c >= 0x80 ? 2 : 1;
      ++at_;
      if (c == kQuote) {
        inString = false;
      } else if (c == kBackslash) {
        if (!skipComment()) return false;
        kept += static_cast<unsigned char>(source_[at_]) >= 0x80 ? 2 : 1;
        ++at_;
      }
    }
    return true;
  }

  // The same by engine mode's rules, outside sqf blocks: no comment inside, an escaped quote is
  // two bytes of token text and an escaped backslash one.
  bool skipEngineString(size_t& kept) {
    for (;;) {
      if (at_ >= source_.size()) return false;
      auto c = static_cast<unsigned char>(source_[at_++]);
      if (c == kQuote) {
        ++kept;
        return true;
      }
      if (c == kBackslash) {
        if (at_ >= source_.size()) return false;
        char escaped = source_[at_];
        if (escaped == kQuote || escaped == kBackslash) {
          kept += escaped == kQuote ? kEscapedQuoteInSqf.size() : 1;
          ++at_;
          continue;
        }
        ++kept;  // the backslash; the byte after it counts as any other
        continue;
      }
      kept += c >= 0x80 && !highBytesAsIs() ? 2 : 1;
    }
  }

  // Skips any comments here; false at the end of the source. In engine mode a string holds none.
  bool skipComment() {
    while (at_ < source_.size()) {
      if (source_[at_] != '/' || at_ + 1 == source_.size()) return true;
      if (engine_ && quotes_.inString()) return true;
      if (source_[at_ + 1] == '/') {
        size_t lineFeed = source_.find('\n', at_ + 2);
        at_ = lineFeed == source_.npos ? source_.size() : lineFeed + 1;
      } else if (source_[at_ + 1] == '*') {
        size_t close = source_.find("*/", at_ + 1);
        at_ = close == source_.npos ? source_.size() : close + 2;
      } else {
        return true;
      }
    }
    return false;
  }

  // A whitespace run that an sqf block keeps as a token.
  bool takeBlanks() {
    while (skipComment() && isBlank(static_cast<unsigned char>(source_[at_]))) {
      quotes_.take(source_[at_]);
      ++at_;
    }
    return true;
  }

  std::string_view source_;
  SqfMode mode_;
  bool engine_;
  SourceEncoding encoding_;
  High high_ = High::Unknown;  // engine mode: how bytes from 0x80 count, once one is met
  QuoteRule quotes_;
  size_t at_ = 0;
  size_t caret_ = 0;
};

// The token of [from, to) that holds the byte at `at` of the token list's text.
size_t tokenHolding(const TokenList& tokens, size_t from, size_t to, const char* at) {
  size_t low = from;
  size_t high = to;
  while (high - low > 1) {
    size_t middle = low + (high - low) / 2;
    if (tokens[middle].token.data() <= at) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

// Engine mode: the first token in [from, to) that the length skip cannot pass, `to` if none: one
// that may start with whitespace, as the whitespace runs kept by an sqf block do, or an "sqf"
// followed by ":", which may open a block. In the token list's buffer the first is a line feed
// followed by whitespace (a line feed inside a string looks the same, which costs only speed); the
// second is found by its rare "q". (An "sqf" that ends the range is taken with the ":" after it.)
size_t firstUnskippableToken(const TokenList& tokens, size_t from, size_t to) {
  const char* begin = tokens[from].token.data();
  const char* end = tokens[to].token.data() - 1;  // the line feed before token `to`
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  // Whether the byte at `at` is the line feed before a blank token, or the "q" of a token "sqf"
  // before a token ":" (token `to` and its line feed may be read).
  auto stopsAt = [&](const char* at) {
    if (*at == '\n') return blank(at[1]);
    return at > begin && at[-1] == 's' && at + 2 <= end && at[1] == 'f' && at[2] == '\n' &&
           at[3] == ':' && at[4] == '\n' && (at - 1 == begin || at[-2] == '\n');
  };
  if (blank(*begin)) return from;
  const char* at = begin;
  const char* found = nullptr;
#if defined(__SSE2__)
  // Sixteen bytes at a time: line feeds followed by whitespace, and every "q".
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i q = _mm_set1_epi8('q');
  for (; end - at >= 16 && found == nullptr; at += 16) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    __m128i blanks =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(after, space), _mm_cmpeq_epi8(after, tab)),
                     _mm_cmpeq_epi8(after, lineFeed));
    __m128i hits = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(here, lineFeed), blanks),
                                _mm_cmpeq_epi8(here, q));
    for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(hits)); bits != 0 && !found;
         bits &= bits - 1) {
      const char* hit = at + __builtin_ctz(bits);
      if (stopsAt(hit)) found = hit;
    }
    if (found != nullptr) break;
  }
#endif
  for (; at < end && found == nullptr; ++at) {
    if ((*at == '\n' || *at == 'q') && stopsAt(at)) found = at;
  }
  if (found == nullptr) return to;
  // The token that starts just after the line feed, or the one that holds the "q".
  return tokenHolding(tokens, from, to, *found == '\n' ? found + 1 : found);
}

// Engine mode: which tokens are the text of an sqf block, followed token by token as the lexer
// finds blocks (SqfBlockRule). A block opens only at a ":" right after "sqf", checked from the last
// case-label end before it, as the scanner does, so all checks take linear time.
class BlockText {
 public:
  explicit BlockText(const TokenList& tokens) : tokens_(tokens) {}

  // Whether token `i`, whose text is `text`, is block text; every token before it has been taken,
  // or skipped while no block was open and no "sqf" ":" among them.
  bool take(size_t i, std::string_view text) {
    if (text.size() > 3) return open_;
    if (open_) {
      if (text != "sqf") return true;
      open_ = false;
      end_ = i + 1;
      return false;
    }
    if (text == ":" && i > end_ && tokens_[i - 1].token == "sqf") open_ = opens(i);
    return false;
  }
  bool open() const { return open_; }

 private:
  bool opens(size_t colon) const {
    size_t from = colon - 1;
    while (from > end_) {
      std::string_view before = tokens_[from - 1].token;
      if (before.size() == 1 && byteArrayContains(endsCaseLabel, before[0])) break;
      --from;
    }
    SqfBlockRule rule;
    for (size_t k = from; k <= colon; ++k) rule.take(tokens_[k].token);
    return rule.inBlock();
  }

  const TokenList& tokens_;
  bool open_ = false;
  size_t end_ = 0;  // just past the "sqf" that closed the last block
};

// From this many tokens on, skip them by their total text length instead of one by one.
constexpr size_t kCountedFrom = 8;

}  // namespace

std::optional<std::vector<size_t>> findTokenCarets(std::string_view source, const TokenList& tokens,
                                                   SqfMode mode, std::span<const size_t> wanted) {
  std::vector<size_t> carets;
  carets.reserve(wanted.size());
  Follower follower(source, mode);
  bool engine = mode == SqfMode::Engine;
  BlockText blocks(tokens);
  auto take = [&](size_t i) {
    std::string_view text = tokens[i].token;
    return follower.take(text, engine && blocks.take(i, text));
  };
  size_t next = 0;  // tokens matched so far
  for (size_t index : wanted) {
    if (index >= tokens.size() || index + 1 < next) return std::nullopt;
    // Tokens before the wanted one need no caret, so they are skipped by length, up to the first
    // that may be whitespace kept by an sqf block, which the length skip cannot follow; in engine
    // mode also up to the first "sqf", and not in a block, whose strings keep their escapes.
    while (next < index) {
      size_t stop = index;
      if (engine) {
        bool afterSqf = next > 0 && tokens[next - 1].token == "sqf";
        stop = blocks.open() || afterSqf ? next : firstUnskippableToken(tokens, next, index);
      }
      if (stop - next >= kCountedFrom) {
        auto bytes = static_cast<size_t>(tokens[stop].token.data() - tokens[next].token.data()) -
                     (stop - next);
        if (!follower.skipKept(bytes)) return std::nullopt;
        next = stop;
      }
      for (size_t upTo = std::min(index, stop + 1); next < upTo; ++next) {
        if (!take(next)) return std::nullopt;
      }
    }
    for (; next <= index; ++next) {
      if (!take(next)) return std::nullopt;
    }
    carets.push_back(follower.caret());
  }
  return carets;
}

}  // namespace orv
