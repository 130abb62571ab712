#include "orv/scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "orv/lexicalRules.h"

namespace orv {

namespace {

// Slack past the text for reads, and past the token text for writes.
constexpr size_t kPadding = 16;

// Byte classes outside string literals. Letters are separate because only letters spell keywords.
enum CharClass : uint8_t {
  kLetter,      // A-Z, a-z
  kOther,       // other ordinary characters below 0x80, except NUL
  kWhitespace,  // blank, line feed, tab
  kDelimiter,
  kQuoteClass,
  kBackslashClass,
  kHigh,   // 0x80-0xFF: converted to two bytes of UTF-8, or in engine mode as they are if UTF-8
  kNul,    // ordinary, and the terminator after the text, so runs need no bounds check
  kColon,  // engine mode: may open an sqf block; apart so other delimiters skip the check
};

// Engine mode counts CR as whitespace.
constexpr std::array<uint8_t, 256> makeClasses(SqfMode mode) {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    auto ch = static_cast<char>(c);
    if (mode == SqfMode::Engine && ch == ':') {
      classes[c] = kColon;
    } else if (isDelimiter(static_cast<unsigned char>(c))) {
      classes[c] = kDelimiter;
    } else if (isWhitespace(static_cast<unsigned char>(c), mode)) {
      classes[c] = kWhitespace;
    } else if (ch == kBackslash) {
      classes[c] = kBackslashClass;
    } else if (ch == kQuote) {
      classes[c] = kQuoteClass;
    } else if (c >= 0x80) {
      classes[c] = kHigh;
    } else if (c == 0) {
      classes[c] = kNul;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      classes[c] = kLetter;
    } else {
      classes[c] = kOther;
    }
  }
  return classes;
}
constexpr bool isDelimiterClass(uint8_t cls) {
  return cls == kDelimiter || cls == kColon;
}
constexpr std::array<uint8_t, 256> charClass = makeClasses(SqfMode::Literal);
constexpr std::array<uint8_t, 256> engineCharClass = makeClasses(SqfMode::Engine);

// Keyword test without string compares: while the pending text is all letters, they are kept
// case-folded and packed into one word (first letter in the low byte) with their count. Setting
// bit 0x20 folds a letter, so one OR folds a chunk.
static_assert(kLongestKeyword < 8, "a keyword's letters and the count past them fit in a word");
constexpr uint8_t kNoKeyword =
    kLongestKeyword + 1;  // the count once the pending text cannot be a keyword

constexpr bool setting0x20FoldsLetters() {
  for (int c = 0; c < 256; ++c) {
    auto ch = static_cast<char>(c);
    if (charClass[c] == kLetter && static_cast<char>(c | 0x20) != foldKeywordCase(ch)) return false;
  }
  return true;
}
static_assert(setting0x20FoldsLetters());

constexpr uint64_t packLetters(std::string_view letters) {
  uint64_t packed = 0;
  for (size_t i = 0; i < letters.size(); ++i) {
    packed |= static_cast<uint64_t>(static_cast<unsigned char>(foldKeywordCase(letters[i])))
              << (8 * i);
  }
  return packed;
}

// Runs of ordinary characters are measured eight bytes at a time: for byte i of a chunk, bit i
// marks it ordinary and bit 8 + i a letter, so ORing the eight entries gives both masks.
using RunBits = std::array<std::array<uint16_t, 256>, 8>;
constexpr RunBits makeRunBits(const std::array<uint8_t, 256>& classes) {
  RunBits bits{};
  for (int i = 0; i < 8; ++i) {
    for (int c = 0; c < 256; ++c) {
      if (classes[c] == kLetter) {
        bits[i][c] = static_cast<uint16_t>(0x101 << i);
      } else if (classes[c] == kOther) {
        bits[i][c] = static_cast<uint16_t>(1 << i);
      }
    }
  }
  return bits;
}
constexpr RunBits runBits = makeRunBits(charClass);
constexpr RunBits engineRunBits = makeRunBits(engineCharClass);

template <bool kEngine>
inline unsigned runMasks(const unsigned char* p) {
  const RunBits& bits = kEngine ? engineRunBits : runBits;
  return unsigned{bits[0][p[0]]} | bits[1][p[1]] | bits[2][p[2]] | bits[3][p[3]] | bits[4][p[4]] |
         bits[5][p[5]] | bits[6][p[6]] | bits[7][p[7]];
}

inline uint64_t loadChunk(const unsigned char* p) {
  uint64_t chunk;
  std::memcpy(&chunk, p, sizeof chunk);
  return chunk;
}

// Per byte of a chunk, the high bit set where it equals `byte`; exact, no carries between bytes.
constexpr uint64_t kHighBits = 0x8080808080808080;
constexpr uint64_t bytesEqual(uint64_t chunk, uint8_t byte) {
  uint64_t x = chunk ^ (0x0101010101010101 * byte);
  return ~(((x & ~kHighBits) + ~kHighBits) | x | ~kHighBits);
}

// How many whitespace bytes start the chunk, 0 to 8; in engine mode CR counts.
template <bool kEngine>
constexpr unsigned leadingWhitespace(uint64_t chunk) {
  uint64_t blank = bytesEqual(chunk, ' ') | bytesEqual(chunk, '\n');
  // A tab is 0x09 and a CR 0x0D: with the 0x04 bit set, both and only they are 0x0D.
  blank |= kEngine ? bytesEqual(chunk | 0x0404040404040404, '\r') : bytesEqual(chunk, '\t');
  return static_cast<unsigned>(std::countr_one(blank | ~kHighBits)) / 8;
}
static_assert(leadingWhitespace<false>(0x2020202020202020) == 8 &&
              leadingWhitespace<false>(0x41200A09) == 3 &&
              leadingWhitespace<false>(0x2121212121212121) == 0 &&
              leadingWhitespace<false>(0x41200D09) == 1 &&
              leadingWhitespace<true>(0x41200D09) == 3);

// ORed in, lower-cases a chunk's letters as packLetters does.
constexpr uint64_t kLowerCase = 0x2020202020202020;
constexpr uint64_t lowBytes(unsigned count) {
  return count >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
}

// Keyword table: the only keyword a run of letters can start with, indexed by its first two
// letters (unique per keyword, and no keyword is a prefix of another), with a length mask. Entry
// 0: no keyword.
struct KeywordEntry {
  uint64_t packed;
  uint64_t mask;
  unsigned length;  // 9, longer than any run, for entry 0
};
constexpr std::array<KeywordEntry, keywords.size() + 1> makeKeywordEntries() {
  std::array<KeywordEntry, keywords.size() + 1> entries{};
  entries[0] = {~uint64_t{0}, 0, 9};
  for (size_t k = 0; k < keywords.size(); ++k) {
    if (keywords[k].size() < 2) throw "a keyword has at least the two letters that name it";
    for (char c : keywords[k]) {
      if (charClass[static_cast<unsigned char>(c)] != kLetter) throw "keywords are letters only";
    }
    entries[k + 1] = {packLetters(keywords[k]), lowBytes(static_cast<unsigned>(keywords[k].size())),
                      static_cast<unsigned>(keywords[k].size())};
  }
  return entries;
}
constexpr std::array<KeywordEntry, keywords.size() + 1> keywordEntries = makeKeywordEntries();

constexpr unsigned firstTwo(unsigned char a, unsigned char b) {
  return (a & 31u) << 5 | (b & 31u);
}
constexpr std::array<uint8_t, 1024> makeKeywordByFirstTwo() {
  std::array<uint8_t, 1024> index{};
  for (size_t k = 0; k < keywords.size(); ++k) {
    uint8_t& entry = index[firstTwo(static_cast<unsigned char>(keywords[k][0]),
                                    static_cast<unsigned char>(keywords[k][1]))];
    if (entry != 0) throw "keywords must differ in their first two letters";
    entry = static_cast<uint8_t>(k + 1);
  }
  for (std::string_view a : keywords) {
    for (std::string_view b : keywords) {
      if (a != b && b.starts_with(a)) throw "no keyword may start another";
    }
  }
  return index;
}
constexpr std::array<uint8_t, 1024> keywordByFirstTwo = makeKeywordByFirstTwo();

constexpr const KeywordEntry& keywordStartingWith(unsigned char first, unsigned char second) {
  return keywordEntries[keywordByFirstTwo[firstTwo(first, second)]];
}

// Whether `count` packed letters spell a keyword. Under two letters find entry 0, whose length
// matches no count.
constexpr bool isPackedKeyword(uint8_t count, uint64_t packed) {
  const KeywordEntry& keyword = keywordStartingWith(static_cast<unsigned char>(packed),
                                                    static_cast<unsigned char>(packed >> 8));
  return keyword.length == count && keyword.packed == packed;
}
static_assert(isPackedKeyword(3, packLetters("VaR")) && isPackedKeyword(7, packLetters("default")));
static_assert(!isPackedKeyword(3, packLetters("vat")) && !isPackedKeyword(2, packLetters("fo")));
static_assert(!isPackedKeyword(1, packLetters("i")) && !isPackedKeyword(0, 0) &&
              !isPackedKeyword(kNoKeyword, packLetters("var")));

constexpr bool tableHoldsEveryKeyword() {
  for (std::string_view keyword : keywords) {
    if (!isPackedKeyword(static_cast<uint8_t>(keyword.size()), packLetters(keyword))) return false;
  }
  return true;
}
static_assert(tableHoldsEveryKeyword());

// The scan of comment-free text: token texts, each with a line feed, go to `base` and each next
// token's start to `starts[1...]`. `text` must be followed by kPadding NUL bytes; `base` needs
// three bytes per text byte (a delimiter after pending text writes three, as does a converted byte
// right after a keyword) plus kPadding. `kEngine` selects engine-mode rules; the literal scan
// compiles without a trace of them.
template <typename Offset, bool kEngine>
struct Scanner {
  static constexpr const std::array<uint8_t, 256>& classes = kEngine ? engineCharClass : charClass;

  const unsigned char* p = nullptr;
  const unsigned char* end = nullptr;
  char* const base;
  char* o;                  // where the next token text byte goes
  char* pendingBegin;       // start of the pending text; empty when this equals `o`
  Offset* s;                // where the next token's start goes
  uint8_t letterCount = 0;  // pending letters, or kNoKeyword once the text cannot be a keyword
  uint64_t letters = 0;     // the pending letters, packed
  Offset* const firstStart;
  TokenBatches* const batches;
  size_t batchAt;  // the token count at which the next batch is published
  // Engine mode: inside an sqf block; token counts up to the ":" opening the last block and up to
  // its end (else the end of the one before).
  bool inBlock = false;
  size_t blockStart = std::numeric_limits<size_t>::max();
  size_t blockEnd = 0;
  // Where the scan can stop and resume with the next piece: just after the last delimiter token,
  // where nothing is pending (no text, string or escape).
  const unsigned char* resumeP = nullptr;
  char* resumeO = nullptr;
  Offset* resumeS = nullptr;
  // Engine mode: whether bytes from 0x80 go into token text as they are, asked of the source's
  // encoding at the first one.
  SourceEncoding* const encoding;
  enum class HighBytes : uint8_t { Unknown, AsIs, Converted };
  HighBytes highBytes = HighBytes::Unknown;

  Scanner(char* out, Offset* starts, TokenBatches* tokenBatches, SourceEncoding* sourceEncoding)
      : base(out),
        o(out),
        pendingBegin(out),
        s(starts + 1),
        firstStart(starts + 1),
        batches(tokenBatches),
        batchAt(tokenBatches ? kTokenBatch : std::numeric_limits<size_t>::max()),
        encoding(sourceEncoding) {}

  void markResumePoint() {
    resumeP = p;
    resumeO = o;
    resumeS = s;
  }

  // Engine mode: whether a resume point was inside an sqf block, from its token count. The last
  // resume point is never before the last block's ":", and every one in a block is before its
  // end, so no block state is saved per resume point.
  bool blockOpenAt(const Offset* resume) const {
    auto tokens = static_cast<size_t>(resume - firstStart);
    bool ended = blockEnd > blockStart;
    return tokens >= blockStart && !(ended && tokens >= blockEnd);
  }

  // Scans `text` (followed by kPadding NUL bytes). Unless it is the last piece, rolls back to the
  // last resume point and returns the length before it: the rest is rescanned with the next
  // piece, as its meaning may depend on what follows.
  size_t scanPiece(std::string_view text, bool last) {
    p = reinterpret_cast<const unsigned char*>(text.data());
    end = p + text.size();
    markResumePoint();
    run();
    if (last) return text.size();
    o = pendingBegin = resumeO;
    s = resumeS;
    letterCount = 0;
    letters = 0;
    if constexpr (kEngine) inBlock = blockOpenAt(resumeS);
    return static_cast<size_t>(resumeP - reinterpret_cast<const unsigned char*>(text.data()));
  }

  size_t count() const { return static_cast<size_t>(s - firstStart); }

  // Publishes every token before `s`.
  void tellBatch() {
    batches->tokensReady(count(), false);
    batchAt = count() + kTokenBatch;
  }

  void emit() {
    *o++ = '\n';
    *s++ = static_cast<Offset>(o - base);
    pendingBegin = o;
    letterCount = 0;
    letters = 0;
  }

  // Emits the pending text if it is a keyword: the arriving character ends it.
  void endKeyword() {
    if (isPackedKeyword(letterCount, letters)) emit();
  }

  void appendConverted(unsigned char c) {
    if constexpr (kEngine) {
      if (c >= 0x80 && highBytesAsIs()) {
        *o++ = static_cast<char>(c);
        return;
      }
    }
    o = writeUtf8(c, o);
  }

  bool highBytesAsIs() {
    if (highBytes == HighBytes::Unknown) [[unlikely]] {
      highBytes = encoding != nullptr && encoding->utf8() ? HighBytes::AsIs : HighBytes::Converted;
    }
    return highBytes == HighBytes::AsIs;
  }

  void delimiterToken(unsigned char c) {
    // Ends the pending text, if any; the delimiter is then a token of its own.
    bool pending = o != pendingBegin;
    *o = '\n';
    o += pending;
    *s = static_cast<Offset>(o - base);
    s += pending;
    *o++ = static_cast<char>(c);
    emit();
  }

  // The text of token `i`, which must be complete.
  std::string_view tokenText(size_t i) const {
    size_t begin = i == 0 ? 0 : static_cast<size_t>(firstStart[i - 1]);
    return std::string_view(base + begin, static_cast<size_t>(firstStart[i]) - begin - 1);
  }

  // Engine mode, just after a ":" outside a block: whether it opens one (SqfBlockRule). Only an
  // "sqf" before it can; the rule then runs from the last case-label end or block end. Each check
  // goes back no further than the previous ":", so all checks take linear time.
  bool opensSqfBlock() const {
    size_t colon = count() - 1;
    if (colon == 0 || colon - 1 < blockEnd || tokenText(colon - 1) != "sqf") return false;
    size_t from = colon - 1;
    while (from > blockEnd) {
      std::string_view before = tokenText(from - 1);
      if (before.size() == 1 && byteArrayContains(endsCaseLabel, before[0])) break;
      --from;
    }
    SqfBlockRule rule;
    for (size_t i = from; i <= colon; ++i) rule.take(tokenText(i));
    return rule.inBlock();
  }

  // Engine mode, inside an sqf block: the rules with whitespace kept (SqfBlockRule); a pending
  // keyword also ends at any character that cannot continue a name. Returns true when the token
  // "sqf" ends the block (the next character unread), false when the text runs out.
  bool sqfBlock() {
    for (;;) {
      unsigned char c = *p;
      uint8_t cls = classes[c];
      if (cls == kWhitespace) {
        if (o != pendingBegin && endsBlock()) return true;
        blockWhitespace();
        if (p == end) return false;
        emit();
        continue;
      }
      if (isDelimiterClass(cls)) {
        if (o != pendingBegin && pendingText() == "sqf") return endsBlock();
        delimiterToken(c);
        ++p;
        markResumePoint();
        if (count() >= batchAt) [[unlikely]]
          tellBatch();
        continue;
      }
      if (p == end) return false;
      if (!continuesName(c) && o != pendingBegin && isKeyword(pendingText()) && endsBlock()) {
        return true;
      }
      ++p;
      if (cls == kQuoteClass) {
        *o++ = kQuote;
        stringLiteral<false>();
      } else if (cls == kBackslashClass) {
        // The escaped character: a delimiter is still one, whitespace waits for the next
        // iteration, anything else is text.
        *o++ = kBackslash;
        if (p == end) return false;
        c = *p;
        if (isDelimiterClass(classes[c])) {
          delimiterToken(c);
          ++p;
        } else if (classes[c] != kWhitespace) {
          appendConverted(c);
          ++p;
        }
      } else {
        // Text: the rest of a name needs no test.
        appendConverted(c);
        while (continuesName(*p)) appendConverted(*p++);
      }
    }
  }

  std::string_view pendingText() const {
    return std::string_view(pendingBegin, static_cast<size_t>(o - pendingBegin));
  }

  // The pending text becomes a token; returns whether it was the "sqf" that ends the block.
  bool endsBlock() {
    bool closes = pendingText() == "sqf";
    emit();
    if (closes) {
      inBlock = false;
      blockEnd = count();
    }
    return closes;
  }

  // A whitespace run in a block, line ends written as line feeds: a CR, and an LF not after a CR
  // of the same run.
  void blockWhitespace() {
    bool afterCarriageReturn = false;
    while (classes[*p] == kWhitespace) {
      unsigned char c = *p++;
      if (!(c == '\n' && afterCarriageReturn)) *o++ = c == '\r' ? '\n' : static_cast<char>(c);
      afterCarriageReturn = c == '\r';
    }
  }

  // After a string's opening quote: appends everything, converted, through the closing quote; a
  // backslash escapes the next character. With `kSqfForm` (engine mode, outside sqf blocks) an
  // escaped quote is written doubled and an escaped backslash alone, as SQF writes them.
  template <bool kSqfForm>
  void stringLiteral() {
    for (;;) {
      unsigned char c = *p;
      if (c == kQuote) {
        *o++ = kQuote;
        ++p;
        return;
      }
      if (p == end) return;
      ++p;
      if (c == kBackslash) {
        if (p == end) {
          *o++ = kBackslash;
          return;
        }
        c = *p++;
        if constexpr (kSqfForm) {
          if (c == kQuote) {
            *o++ = kQuote;
            *o++ = kQuote;
            continue;
          }
          if (c == kBackslash) {
            *o++ = kBackslash;
            continue;
          }
        }
        *o++ = kBackslash;
      }
      appendConverted(c);
    }
  }

  // A backslash outside a string escapes the next character from quoting or escaping; a delimiter
  // or whitespace acts as usual.
  void protectedCharacter() {
    *o++ = kBackslash;
    letterCount = kNoKeyword;
    if (p == end) return;
    unsigned char c = *p++;
    uint8_t cls = classes[c];
    if (isDelimiterClass(cls)) {
      delimiterToken(c);
    } else if (cls != kWhitespace) {
      appendConverted(c);
    }
  }

  // The rest of a run that can hold no keyword, eight bytes at a time: output and text both have
  // slack for the bytes past the run.
  void copyRun() {
    unsigned length;
    do {
      uint64_t chunk = loadChunk(p);
      length = static_cast<unsigned>(std::countr_one(runMasks<kEngine>(p) & 0xFF));
      std::memcpy(o, &chunk, sizeof chunk);
      o += length;
      p += length;
    } while (length == 8);
  }

  // A run of ordinary characters starting a pending text. Its first two letters pick the only
  // keyword it can start with: one compare tells whether it does.
  void freshRun() {
    for (;;) {
      // Sixteen bytes at once: most names end within them.
      uint64_t chunk = loadChunk(p);
      uint64_t chunk2 = loadChunk(p + 8);
      unsigned masks = runMasks<kEngine>(p);
      unsigned ordinary = (masks & 0xFF) | (runMasks<kEngine>(p + 8) & 0xFF) << 8;
      auto length = static_cast<unsigned>(std::countr_one(ordinary));
      const KeywordEntry& keyword = keywordStartingWith(p[0], p[1]);
      std::memcpy(o, &chunk, sizeof chunk);
      std::memcpy(o + 8, &chunk2, sizeof chunk2);
      bool isKeyword =
          (keyword.length <= length) & (((chunk | kLowerCase) & keyword.mask) == keyword.packed);
      // Engine mode: a letter, digit or "_" after the keyword's letters makes them part of a name.
      if (isKeyword && !(kEngine && keyword.length < length && continuesName(p[keyword.length]))) {
        o += keyword.length;
        p += keyword.length;
        if (keyword.length < length) {
          // An ordinary character follows: it starts a new text.
          emit();
          continue;
        }
        // The run is the keyword. Literal mode: a quote or backslash after it joins it, anything
        // else ends it. Engine mode: a byte from 0x80 after it continues it as a name, anything
        // else ends it. At the end of the text it is left pending.
        uint8_t cls = classes[*p];
        bool goesOn = kEngine ? cls == kHigh : cls == kQuoteClass || cls == kBackslashClass;
        if (goesOn || p == end) {
          letterCount = kNoKeyword;
        } else {
          emit();
        }
        return;
      }
      o += length;
      p += length;
      if (length == 16) {
        letterCount = kNoKeyword;
        copyRun();
        return;
      }
      // Up to seven letters only: after whitespace they may still grow into a keyword.
      unsigned run = (1u << length) - 1;
      bool onlyLetters = (length < 8) & (((masks >> 8) & run) == run);
      letterCount = onlyLetters ? static_cast<uint8_t>(length) : kNoKeyword;
      letters = onlyLetters ? (chunk | kLowerCase) & lowBytes(length) : 0;
      return;
    }
  }

  // A run of ordinary characters, starting at the current character `c`.
  void ordinaryRun(unsigned char c) {
    if (letterCount == 0) {
      freshRun();
      return;
    }
    if (classes[c] == kLetter && letterCount < kNoKeyword) {
      // Letters after whitespace: one at a time while they may still spell a keyword, testing
      // before each (in engine mode a letter never ends one).
      do {
        if constexpr (!kEngine) endKeyword();
        *o++ = static_cast<char>(c);
        letters |= static_cast<uint64_t>(c | 0x20) << (8 * letterCount);
        ++letterCount;
        c = *++p;
      } while (classes[c] == kLetter && letterCount < kNoKeyword);
      if (classes[c] > kOther) {
        // Whitespace ends a keyword here, so that the whitespace step need not test for one.
        if (classes[c] == kWhitespace) endKeyword();
        return;
      }
    }
    if (!kEngine || !continuesName(c)) endKeyword();
    if (letterCount == 0) {
      freshRun();
      return;
    }
    letterCount = kNoKeyword;
    copyRun();
  }

  void run() {
    if constexpr (kEngine) {
      if (inBlock && !sqfBlock()) return;
    }
    for (;;) {
      // The common sequence (blanks, name, delimiter) is tested in order, each test with its own
      // predicted branch; the rest goes through the switch.
      unsigned char c = *p;
      uint8_t cls = classes[c];
      if (cls == kWhitespace) {
        // No keyword is pending here: the runs settle that before they return.
        // Mostly one blank between words; longer runs (a line feed and the next line's
        // indentation) are measured sixteen bytes at a time.
        c = *++p;
        if (classes[c] == kWhitespace) {
          unsigned length;
          do {
            unsigned first = leadingWhitespace<kEngine>(loadChunk(p));
            unsigned second = leadingWhitespace<kEngine>(loadChunk(p + 8));
            length = first == 8 ? 8 + second : first;
            p += length;
          } while (length == 16);
          c = *p;
        }
        cls = classes[c];
      }
      if (cls <= kOther) {
        ordinaryRun(c);
        c = *p;
        cls = classes[c];
        if (cls == kWhitespace) continue;
      }
      if (cls == kDelimiter) {
        delimiterToken(c);
        ++p;
        markResumePoint();
        if (count() >= batchAt) [[unlikely]]
          tellBatch();
        continue;
      }
      switch (cls) {
        case kQuoteClass:
          if constexpr (kEngine) endKeyword();
          *o++ = kQuote;
          ++p;
          letterCount = kNoKeyword;
          stringLiteral<kEngine>();
          break;
        case kBackslashClass:
          if constexpr (kEngine) endKeyword();
          ++p;
          protectedCharacter();
          break;
        case kHigh:
          if constexpr (!kEngine) endKeyword();
          letterCount = kNoKeyword;
          if (kEngine && highBytesAsIs()) {
            // UTF-8 text: the bytes of a run from 0x80 go in together (the NUL after the text
            // ends one).
            do {
              *o++ = static_cast<char>(*p++);
            } while (*p >= 0x80);
            break;
          }
          appendConverted(c);
          ++p;
          break;
        case kNul:
          if (p == end) return;
          endKeyword();
          letterCount = kNoKeyword;
          *o++ = '\0';
          ++p;
          break;
        case kColon:
          // Engine mode only: a delimiter, which may open an sqf block.
          delimiterToken(c);
          ++p;
          markResumePoint();
          if (count() >= batchAt) [[unlikely]]
            tellBatch();
          if (opensSqfBlock()) {
            inBlock = true;
            blockStart = count();
            if (!sqfBlock()) return;
          }
          break;
        default:
          break;
      }
    }
  }
};

// Scans the comment-free text a piece at a time in a cache-resident window. Bytes after a piece's
// last resume point move to the window's front and are rescanned with the next piece, which grows
// by as much, so a long string costs linear time.
template <typename Offset, bool kEngine>
void scanInWindows(size_t windowBytes, const TextPieces& pieces, char* text, Offset* starts,
                   TokenBatches* batches, SourceEncoding* encoding, size_t& count,
                   size_t& textSize) {
  Scanner<Offset, kEngine> scanner(text, starts, batches, encoding);
  std::unique_ptr<char[]> window;
  size_t capacity = 0;
  size_t carried = 0;  // bytes at the window's front, carried over from the last piece
  for (;;) {
    size_t limit = carried + std::max(windowBytes, carried);
    if (limit + kPadding > capacity) {
      size_t larger = limit + kPadding;
      std::unique_ptr<char[]> grown(new char[larger]);
      if (carried > 0) std::memcpy(grown.get(), window.get(), carried);
      window = std::move(grown);
      capacity = larger;
    }
    size_t size = carried;
    bool last = pieces(window.get(), size, limit);
    std::memset(window.get() + size, 0, kPadding);
    size_t resume = scanner.scanPiece(std::string_view(window.get(), size), last);
    if (last) {
      // In engine mode the end of the text ends a keyword, like any word boundary.
      if constexpr (kEngine) {
        std::string_view pending(scanner.pendingBegin,
                                 static_cast<size_t>(scanner.o - scanner.pendingBegin));
        if (isKeyword(pending)) scanner.emit();
      }
      break;
    }
    carried = size - resume;
    std::memmove(window.get(), window.get() + resume, carried);
  }
  count = scanner.count();
  // Any other pending text at the end is dropped.
  textSize = static_cast<size_t>(scanner.pendingBegin - text);
}

}  // namespace

void scanText(TokenList& list, size_t maxTextBytes, size_t pieceBytes, const TextPieces& pieces,
              TokenBatches* batches, SqfMode mode, SourceEncoding* encoding) {
  // Worst case: three bytes of token text and one token per text byte; plus one of each for the
  // line feed and start written ahead, and padding for a chunk written past the end.
  TokenList::Room room = list.reserveRoom(3 * maxTextBytes + 1 + kPadding, maxTextBytes + 1);
  size_t count = 0;
  size_t textSize = 0;
  // In an sqf block a whitespace token of one byte after pending text costs two bytes, and the
  // text after it three: within the same worst case.
  bool engine = mode == SqfMode::Engine;
  if (room.wideStarts && engine) {
    scanInWindows<uint64_t, true>(pieceBytes, pieces, room.text, room.wideStarts, batches, encoding,
                                  count, textSize);
  } else if (room.wideStarts) {
    scanInWindows<uint64_t, false>(pieceBytes, pieces, room.text, room.wideStarts, batches,
                                   encoding, count, textSize);
  } else if (engine) {
    scanInWindows<uint32_t, true>(pieceBytes, pieces, room.text, room.narrowStarts, batches,
                                  encoding, count, textSize);
  } else {
    scanInWindows<uint32_t, false>(pieceBytes, pieces, room.text, room.narrowStarts, batches,
                                   encoding, count, textSize);
  }
  list.setFilled(count, textSize);
}

}  // namespace orv
