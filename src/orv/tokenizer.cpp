#include "orv/tokenizer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

namespace orv {

// ---- Token list --------------------------------------------------------------------------------

namespace {

constexpr size_t kNarrowLimit = std::numeric_limits<uint32_t>::max();

template <typename T>
void grow(std::unique_ptr<T[]>& buffer, size_t used, size_t capacity) {
  // new T[] of a trivial type leaves the memory uninitialised.
  std::unique_ptr<T[]> larger(new T[capacity]);
  if (used > 0) std::memcpy(larger.get(), buffer.get(), used * sizeof(T));
  buffer = std::move(larger);
}

}  // namespace

TokenList::TokenList() {
  reserve(0, 0);
}

TokenList::TokenList(std::initializer_list<std::string_view> texts) : TokenList() {
  for (std::string_view text : texts) append(text);
}

TokenList::TokenList(TokenList&& other) noexcept {
  *this = std::move(other);
}

TokenList& TokenList::operator=(TokenList&& other) noexcept {
  if (this == &other) return *this;
  text_ = std::move(other.text_);
  textSize_ = std::exchange(other.textSize_, 0);
  textCapacity_ = std::exchange(other.textCapacity_, 0);
  narrow_ = std::move(other.narrow_);
  wide_ = std::move(other.wide_);
  count_ = std::exchange(other.count_, 0);
  startsCapacity_ = std::exchange(other.startsCapacity_, 0);
  expectedListing_ = std::exchange(other.expectedListing_, 0);
  pagerRunning_.store(other.pagerRunning_.exchange(false, std::memory_order_relaxed),
                      std::memory_order_relaxed);
  textAhead_ = std::exchange(other.textAhead_, {});
  startsAhead_ = std::exchange(other.startsAhead_, {});
  readerAhead_ = std::exchange(other.readerAhead_, {});
  readerBuffer_.store(other.readerBuffer_.exchange(nullptr, std::memory_order_relaxed),
                      std::memory_order_relaxed);
  readerCapacity_.store(other.readerCapacity_.load(std::memory_order_relaxed),
                        std::memory_order_relaxed);
  published_.store(other.published_.exchange(1, std::memory_order_relaxed),
                   std::memory_order_relaxed);
  return *this;
}

namespace {

// A hint to the processor that this thread is spinning, so that it yields to the other one.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Checks of the published count before a reader sleeps: a batch comes out in some tens of
// microseconds, so a reader that keeps close behind the tokenizer spins a little instead of paying
// for a sleep and a wake-up per batch, and one that is far ahead goes to sleep.
constexpr int kSpinsBeforeSleeping = 1 << 14;

}  // namespace

size_t TokenList::waitForTokens(size_t known) const {
  int spins = 0;
  for (;;) {
    uint64_t state = published_.load(std::memory_order_acquire);
    auto count = static_cast<size_t>(state >> 1);
    if (count > known || (state & 1) != 0) return count;
    // The tokenizer is at work: unless a thread of its own does it, the wait is best spent
    // bringing in the pages the tokenizer writes next.
    if (!pagerRunning_.load(std::memory_order_relaxed) && bringInPagesAhead(count)) continue;
    if (spins < kSpinsBeforeSleeping) {
      ++spins;
      spinPause();
    } else {
      published_.wait(state, std::memory_order_acquire);
    }
  }
}

void TokenList::reserve(size_t textBytes, size_t tokens) {
  if (textBytes > textCapacity_ || !text_) {
    grow(text_, textSize_, std::max<size_t>(textBytes, 1));
    textCapacity_ = std::max<size_t>(textBytes, 1);
  }
  size_t entries = tokens + 1;
  bool needWide = textBytes > kNarrowLimit;
  if (needWide && !wide_) {
    // Offsets past 4 GiB: move to 8-byte starts for good.
    std::unique_ptr<uint64_t[]> wide(new uint64_t[std::max(entries, count_ + 1)]);
    for (size_t i = 0; i <= count_ && narrow_; ++i) wide[i] = narrow_[i];
    if (!narrow_) wide[0] = 0;
    wide_ = std::move(wide);
    narrow_.reset();
    startsCapacity_ = std::max(entries, count_ + 1);
  } else if (entries > startsCapacity_ || (!narrow_ && !wide_)) {
    if (wide_) {
      grow(wide_, count_ + 1, entries);
    } else {
      bool fresh = !narrow_;
      grow(narrow_, fresh ? 0 : count_ + 1, entries);
      if (fresh) narrow_[0] = 0;
    }
    startsCapacity_ = entries;
  }
}

void TokenList::append(std::string_view text) {
  size_t needed = textSize_ + text.size() + 1;
  if (needed > textCapacity_ || count_ + 2 > startsCapacity_) {
    reserve(std::max(needed, textCapacity_ * 2), std::max(count_ + 1, startsCapacity_ * 2));
  }
  if (!text.empty()) std::memcpy(text_.get() + textSize_, text.data(), text.size());
  textSize_ += text.size();
  text_[textSize_++] = '\n';
  ++count_;
  if (wide_) {
    wide_[count_] = textSize_;
  } else {
    narrow_[count_] = static_cast<uint32_t>(textSize_);
  }
  expectedListing_ = textSize_;
  published_.store(uint64_t{count_} << 1 | 1, std::memory_order_relaxed);
}

// ---- Comment removal ---------------------------------------------------------------------------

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

namespace {

// Appends the comment-free form of `code`, from `i` on, to the `size` bytes at `window` until they
// are `limit` or the code ends. Returns the position where it stopped, which is never inside a
// comment, so that the next call goes on from there.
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

}  // namespace

std::string removeComments(std::string_view code) {
  // Comment-free text is never longer than the code, so one call with room for all of it is enough.
  std::string newcode(code.size(), '\0');
  size_t size = 0;
  appendWithoutComments(code, 0, newcode.data(), size, code.size());
  newcode.resize(size);
  return newcode;
}

// ---- Tokenizer ---------------------------------------------------------------------------------

namespace {

// Bytes after the text that the scan may read, and after the token text that it may write.
constexpr size_t kPadding = 16;

// Comment-free text made and scanned at once: well inside the cache, large enough that a piece
// costs nothing extra.
constexpr size_t kWindowBytes = 64 << 10;

// Sources from which the tokenizer runs on a thread of its own.
constexpr size_t kThreadFrom = 256 << 10;

// Sources from which a thread of its own brings in the fresh pages of the token list.
constexpr size_t kPagerFrom = 4 << 20;

// Tokens handed to a concurrent reader at once: rare enough that publishing costs nothing per
// token, often enough that the reader keeps close behind.
constexpr size_t kPublishBatch = 4096;

void publishTokens(std::atomic<uint64_t>& published, size_t count, bool complete) {
  published.store(uint64_t{count} << 1 | uint64_t{complete}, std::memory_order_release);
  published.notify_all();
}

// What a byte means to the scan outside string literals. Letters are told apart from the other
// ordinary characters because only a run of letters can spell a keyword.
enum CharClass : uint8_t {
  kLetter,      // A to Z, a to z
  kOther,       // every other ordinary character below 0x80, except NUL
  kWhitespace,  // blank, line feed, tab
  kDelimiter,
  kQuote,
  kBackslash,
  kHigh,  // 0x80 to 0xFF: converted to two bytes of UTF-8
  kNul,   // ordinary, but also the terminator after the text, so that runs need no bounds test
};

constexpr std::array<uint8_t, 256> makeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    auto ch = static_cast<char>(c);
    if (byteArrayContains(delimiter, ch)) {
      classes[c] = kDelimiter;
    } else if (byteArrayContains(whitespace, ch)) {
      classes[c] = kWhitespace;
    } else if (ch == '\\') {
      classes[c] = kBackslash;
    } else if (ch == '"') {
      classes[c] = kQuote;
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
constexpr std::array<uint8_t, 256> charClass = makeClasses();

// Keyword test without string compares. While the pending text holds only letters, the scan keeps
// them lower-cased and packed into one word, first letter in the low byte, beside their count.
// Setting a letter's 0x20 bit lower-cases A to Z and leaves a to z alone, which is exactly the
// keyword comparison. A keyword is then one table entry, found by its length and first letter
// (no two keywords share both); every other entry is all ones, which no packed text can equal.
constexpr size_t kLongestKeyword = 7;
constexpr uint8_t kNoKeyword =
    kLongestKeyword + 1;  // the count once the pending text cannot be one
using KeywordTable = std::array<std::array<uint64_t, 32>, kNoKeyword + 1>;

constexpr uint64_t packLetters(std::string_view letters) {
  uint64_t packed = 0;
  for (size_t i = 0; i < letters.size(); ++i) {
    packed |= static_cast<uint64_t>(static_cast<unsigned char>(letters[i]) | 0x20) << (8 * i);
  }
  return packed;
}

constexpr KeywordTable makeKeywordTable() {
  KeywordTable table{};
  for (auto& row : table) row.fill(~uint64_t{0});
  for (std::string_view keyword : keywords) {
    uint64_t& entry = table[keyword.size()][keyword[0] & 31];
    if (entry != ~uint64_t{0} || keyword.size() < 2 || keyword.size() > kLongestKeyword) {
      throw "keywords must differ in length or first letter, and be 2 to 7 letters long";
    }
    entry = packLetters(keyword);
  }
  return table;
}
constexpr KeywordTable keywordTable = makeKeywordTable();

constexpr bool isPackedKeyword(uint8_t count, uint64_t packed) {
  return keywordTable[count][packed & 31] == packed;
}
static_assert(isPackedKeyword(3, packLetters("VaR")) && isPackedKeyword(7, packLetters("default")));
static_assert(!isPackedKeyword(3, packLetters("vat")) && !isPackedKeyword(2, packLetters("fo")));

// Runs of ordinary characters are measured eight bytes at a time. For the byte at place i of a
// chunk, bit i says it is ordinary (below 0x80 and not NUL) and bit 8 + i that it is a letter, so
// that the eight entries of a chunk add up to both masks at once.
using RunBits = std::array<std::array<uint16_t, 256>, 8>;
constexpr RunBits makeRunBits() {
  RunBits bits{};
  for (int i = 0; i < 8; ++i) {
    for (int c = 0; c < 256; ++c) {
      if (charClass[c] == kLetter) {
        bits[i][c] = static_cast<uint16_t>(0x101 << i);
      } else if (charClass[c] == kOther) {
        bits[i][c] = static_cast<uint16_t>(1 << i);
      }
    }
  }
  return bits;
}
constexpr RunBits runBits = makeRunBits();

inline unsigned runMasks(const unsigned char* p) {
  return unsigned{runBits[0][p[0]]} | runBits[1][p[1]] | runBits[2][p[2]] | runBits[3][p[3]] |
         runBits[4][p[4]] | runBits[5][p[5]] | runBits[6][p[6]] | runBits[7][p[7]];
}

inline uint64_t loadChunk(const unsigned char* p) {
  uint64_t chunk;
  std::memcpy(&chunk, p, sizeof chunk);
  return chunk;
}

// Per byte of a chunk, its high bit set when the byte equals `byte`; exact, with no carry from one
// byte into the next.
constexpr uint64_t kHighBits = 0x8080808080808080;
constexpr uint64_t bytesEqual(uint64_t chunk, uint8_t byte) {
  uint64_t x = chunk ^ (0x0101010101010101 * byte);
  return ~(((x & ~kHighBits) + ~kHighBits) | x | ~kHighBits);
}

// How many whitespace bytes the chunk starts with, 0 to 8.
constexpr unsigned leadingWhitespace(uint64_t chunk) {
  uint64_t blank = bytesEqual(chunk, ' ') | bytesEqual(chunk, '\n') | bytesEqual(chunk, '\t');
  return static_cast<unsigned>(std::countr_one(blank | ~kHighBits)) / 8;
}
static_assert(leadingWhitespace(0x2020202020202020) == 8 && leadingWhitespace(0x41200A09) == 3 &&
              leadingWhitespace(0x2121212121212121) == 0);

// Lower-cases the letters of a chunk the way packLetters does, in its byte order.
constexpr uint64_t kLowerCase = 0x2020202020202020;
constexpr uint64_t lowBytes(unsigned count) {
  return count >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
}

// The one keyword that a run can start with, named by the run's first two letters: no two
// keywords share them, and none is a prefix of another.
struct KeywordEntry {
  uint64_t packed;
  uint64_t mask;
  unsigned length;  // past any run (9) for the entry that stands for no keyword
};
constexpr std::array<KeywordEntry, keywords.size() + 1> makeKeywordEntries() {
  std::array<KeywordEntry, keywords.size() + 1> entries{};
  entries[0] = {~uint64_t{0}, 0, 9};
  for (size_t k = 0; k < keywords.size(); ++k) {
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

// The scan of the comment-free text. It writes token texts, each followed by a line feed, to
// `base` and the start of each next token to `starts[1...]`, and returns the token count and the
// size of the text kept. `text` must be followed by kPadding NUL bytes, and `base` must have room
// for three bytes per byte of text (a delimiter after pending text costs three, a converted byte
// with a keyword ending before it too) and kPadding more.
template <typename Offset>
struct Scanner {
  const unsigned char* p = nullptr;
  const unsigned char* end = nullptr;
  char* const base;
  char* o;                  // where the next byte of token text goes
  char* pendingBegin;       // where the pending text starts; it is empty when this equals `o`
  Offset* s;                // where the start of the next token goes
  uint8_t letterCount = 0;  // letters pending, or kNoKeyword once the pending text cannot be one
  uint64_t letters = 0;     // the pending letters, packed
  Offset* const firstStart;
  std::atomic<uint64_t>& published;
  size_t publishAt = kPublishBatch;  // the token count at which the next batch goes out
  // Where the scan can stop and go on in the next piece of text: just after the last delimiter
  // that was a token of its own. Nothing is pending there, no string, no protected character.
  const unsigned char* resumeP = nullptr;
  char* resumeO = nullptr;
  Offset* resumeS = nullptr;

  Scanner(char* out, Offset* starts, std::atomic<uint64_t>& publishedTokens)
      : base(out),
        o(out),
        pendingBegin(out),
        s(starts + 1),
        firstStart(starts + 1),
        published(publishedTokens) {}

  void markResumePoint() {
    resumeP = p;
    resumeO = o;
    resumeS = s;
  }

  // Scans `text`, which must be followed by kPadding NUL bytes. For the last piece of the text,
  // pending text at its end is dropped. For any other, the scan is taken back to the last resume
  // point and the length of the text before it returned: the rest is scanned again in front of
  // the next piece, as what it means may depend on what follows.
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
    return static_cast<size_t>(resumeP - reinterpret_cast<const unsigned char*>(text.data()));
  }

  size_t count() const { return static_cast<size_t>(s - firstStart); }

  // Every token before `s` is whole, text and start: a reader on another thread may have them.
  void publishBatch() {
    publishTokens(published, count(), false);
    publishAt = count() + kPublishBatch;
  }

  void emit() {
    *o++ = '\n';
    *s++ = static_cast<Offset>(o - base);
    pendingBegin = o;
    letterCount = 0;
    letters = 0;
  }

  // A character arrives while the pending text may spell a keyword: the keyword ends here.
  void endKeyword() {
    if (isPackedKeyword(letterCount, letters)) emit();
  }

  void appendConverted(unsigned char c) {
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else {
      // Code point c in UTF-8: 0xC2 or 0xC3, then c with its 0x40 bit cleared.
      *o++ = static_cast<char>(0xC2 | (c >> 6 & 1));
      *o++ = static_cast<char>(c & 0xBF);
    }
  }

  void delimiterToken(unsigned char c) {
    // The pending text, if any, ends; then the delimiter is a token of its own.
    bool pending = o != pendingBegin;
    *o = '\n';
    o += pending;
    *s = static_cast<Offset>(o - base);
    s += pending;
    *o++ = static_cast<char>(c);
    emit();
  }

  // Inside a string literal, after its opening quote: everything is appended, converted, up to
  // the closing quote; a backslash protects the next character from closing the string.
  void stringLiteral() {
    for (;;) {
      unsigned char c = *p;
      if (c == '"') {
        *o++ = '"';
        ++p;
        return;
      }
      if (p == end) return;
      ++p;
      if (c == '\\') {
        *o++ = '\\';
        if (p == end) return;
        c = *p++;
      }
      appendConverted(c);
    }
  }

  // A backslash outside a string protects the next character from starting a string or
  // protecting another; as a delimiter or whitespace it acts as usual.
  void protectedCharacter() {
    *o++ = '\\';
    letterCount = kNoKeyword;
    if (p == end) return;
    unsigned char c = *p++;
    uint8_t cls = charClass[c];
    if (cls == kDelimiter) {
      delimiterToken(c);
    } else if (cls != kWhitespace) {
      appendConverted(c);
    }
  }

  // The rest of a run that can hold no keyword, copied eight bytes at a time: the buffer has room
  // for the bytes written past the run, and the text is padded for the bytes read past it.
  void copyRun() {
    unsigned length;
    do {
      uint64_t chunk = loadChunk(p);
      length = static_cast<unsigned>(std::countr_one(runMasks(p) & 0xFF));
      std::memcpy(o, &chunk, sizeof chunk);
      o += length;
      p += length;
    } while (length == 8);
  }

  // A run of ordinary characters that starts a pending text. Its first two letters name the only
  // keyword it can start with, so one compare tells whether the run starts with a keyword.
  void freshRun() {
    for (;;) {
      // Sixteen bytes at once: most names end within them.
      uint64_t chunk = loadChunk(p);
      uint64_t chunk2 = loadChunk(p + 8);
      unsigned masks = runMasks(p);
      unsigned ordinary = (masks & 0xFF) | (runMasks(p + 8) & 0xFF) << 8;
      auto length = static_cast<unsigned>(std::countr_one(ordinary));
      const KeywordEntry& keyword = keywordEntries[keywordByFirstTwo[firstTwo(p[0], p[1])]];
      std::memcpy(o, &chunk, sizeof chunk);
      std::memcpy(o + 8, &chunk2, sizeof chunk2);
      bool isKeyword =
          (keyword.length <= length) & (((chunk | kLowerCase) & keyword.mask) == keyword.packed);
      if (isKeyword) {
        o += keyword.length;
        p += keyword.length;
        if (keyword.length < length) {
          // An ordinary character follows: the keyword ends and the character starts a new text.
          emit();
          continue;
        }
        // The run is the keyword. A quote or a backslash after it joins it; any other character
        // ends it (a delimiter would end it anyway); at the end of the text it is dropped.
        uint8_t cls = charClass[*p];
        if (cls == kQuote || cls == kBackslash || p == end) {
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

  // A run of letters and other ordinary characters, starting at `c`, the current character.
  void ordinaryRun(unsigned char c) {
    if (letterCount == 0) {
      freshRun();
      return;
    }
    if (charClass[c] == kLetter && letterCount < kNoKeyword) {
      // The pending text is letters that whitespace interrupted: letters one at a time while they
      // may still spell a keyword, testing before each.
      do {
        endKeyword();
        *o++ = static_cast<char>(c);
        letters |= static_cast<uint64_t>(c | 0x20) << (8 * letterCount);
        ++letterCount;
        c = *++p;
      } while (charClass[c] == kLetter && letterCount < kNoKeyword);
      if (charClass[c] > kOther) {
        // Whitespace ends a keyword here, so that the whitespace step need not test for one.
        if (charClass[c] == kWhitespace) endKeyword();
        return;
      }
    }
    endKeyword();
    if (letterCount == 0) {
      freshRun();
      return;
    }
    letterCount = kNoKeyword;
    copyRun();
  }

  void run() {
    for (;;) {
      // The common successions (blanks, a name, a delimiter) are tested in the order they come, so
      // that each test has a branch of its own to predict; the rest goes through the switch.
      unsigned char c = *p;
      uint8_t cls = charClass[c];
      if (cls == kWhitespace) {
        // No keyword is pending here: the runs settle that before they return.
        // Mostly one blank between words; longer runs (a line feed and the next line's
        // indentation) are measured sixteen bytes at a time.
        c = *++p;
        if (charClass[c] == kWhitespace) {
          unsigned length;
          do {
            unsigned first = leadingWhitespace(loadChunk(p));
            unsigned second = leadingWhitespace(loadChunk(p + 8));
            length = first == 8 ? 8 + second : first;
            p += length;
          } while (length == 16);
          c = *p;
        }
        cls = charClass[c];
      }
      if (cls <= kOther) {
        ordinaryRun(c);
        c = *p;
        cls = charClass[c];
        if (cls == kWhitespace) continue;
      }
      if (cls == kDelimiter) {
        delimiterToken(c);
        ++p;
        markResumePoint();
        if (count() >= publishAt) [[unlikely]]
          publishBatch();
        continue;
      }
      switch (cls) {
        case kQuote:
          *o++ = '"';
          ++p;
          letterCount = kNoKeyword;
          stringLiteral();
          break;
        case kBackslash:
          ++p;
          protectedCharacter();
          break;
        case kHigh:
          endKeyword();
          letterCount = kNoKeyword;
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
        default:
          break;
      }
    }
  }
};

// Marks the list complete when tokenizing ends, normally or not, so that a reader never waits for
// tokens that will not come.
class CompleteAtEnd {
 public:
  explicit CompleteAtEnd(std::atomic<uint64_t>& published) : published_(published) {}
  CompleteAtEnd(const CompleteAtEnd&) = delete;
  CompleteAtEnd& operator=(const CompleteAtEnd&) = delete;
  ~CompleteAtEnd() {
    published_.fetch_or(1, std::memory_order_release);
    published_.notify_all();
  }

 private:
  std::atomic<uint64_t>& published_;
};

// The comment-free text is made and scanned a piece at a time, in a window that stays in the
// cache, instead of being kept whole: the CODE listing goes out piece by piece. Bytes after the
// last resume point of a piece move to the front of the window and are scanned again with the next
// piece, which grows with them so that a long string costs linear time.
template <typename Offset>
void scanInWindows(std::string_view code, Output& output, size_t windowBytes, char* text,
                   Offset* starts, std::atomic<uint64_t>& published, size_t& count,
                   size_t& textSize) {
  Scanner<Offset> scanner(text, starts, published);
  std::unique_ptr<char[]> window;
  size_t capacity = 0;
  size_t carried = 0;  // bytes at the front of the window, carried over from the last piece
  size_t i = 0;        // where comment removal goes on in `code`
  bool first = true;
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
    i = appendWithoutComments(code, i, window.get(), size, limit);
    bool last = i >= code.size();
    std::string_view fresh(window.get() + carried, size - carried);
    if (first || last || !fresh.empty()) {
      output.write({first ? "CODE:\n" : "", fresh, last ? "\n" : ""});
    }
    first = false;
    std::memset(window.get() + size, 0, kPadding);
    size_t resume = scanner.scanPiece(std::string_view(window.get(), size), last);
    if (last) break;
    carried = size - resume;
    std::memmove(window.get(), window.get() + resume, carried);
  }
  count = scanner.count();
  // Pending text at the end is dropped.
  textSize = static_cast<size_t>(scanner.pendingBegin - text);
}

}  // namespace

void tokenizeInto(std::string_view code, Output& output, TokenList& list, size_t windowBytes);

TokenList Tokenize(std::string_view code, Output& output) {
  return Tokenize(code, output, kWindowBytes);
}

TokenList Tokenize(std::string_view code, Output& output, size_t windowBytes) {
  TokenList list;
  tokenizeInto(code, output, list, std::max<size_t>(windowBytes, 1));
  return list;
}

bool TokenList::bringInPagesAhead(size_t count) const {
  // The buffers are the tokenizer's to change until a first batch is out.
  if (count == 0) return false;
  size_t width = wide_ ? sizeof(uint64_t) : sizeof(uint32_t);
  const void* starts = wide_ ? static_cast<const void*>(wide_.get()) : narrow_.get();
  bool worked = textAhead_.advance(text_.get(), textCapacity_, startAt(count));
  worked |= startsAhead_.advance(starts, startsCapacity_ * width, (count + 1) * width);
  return worked;
}

void TokenList::keepPagesAhead() const {
  for (;;) {
    uint64_t state = published_.load(std::memory_order_acquire);
    if ((state & 1) != 0) return;
    auto count = static_cast<size_t>(state >> 1);
    bool worked = bringInPagesAhead(count);
    char* reader = readerBuffer_.load(std::memory_order_acquire);
    if (reader != nullptr && count > 0) {
      size_t capacity = readerCapacity_.load(std::memory_order_relaxed);
      worked |= readerAhead_.advance(reader, capacity, startAt(count));
    }
    // Far enough ahead: look again in a while rather than be woken by every batch, which would
    // cost the tokenizer a system call each time.
    if (!worked) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
}

TokenizerThread::TokenizerThread(std::string_view code, Output& output, TokenList& list)
    : task_([code, &output, &list] { tokenizeInto(code, output, list, kWindowBytes); }),
      result_(task_.get_future()) {
  // Not complete from here on, so that a reader waits instead of seeing an empty list.
  list.published_.store(0, std::memory_order_relaxed);
  // A short source is tokenized here and now: the overlap could save less than a thread costs to
  // start. So is any source when no thread can be had. The tokens are then all there before the
  // translator starts.
  if (code.size() < kThreadFrom || !thread_.start([this] { task_(); })) {
    task_();
    return;
  }
  // One processor tokenizes, one translates; a third, if there is one, brings in fresh pages. It
  // pays only for a long run, as a thread more can cost the other two a start-up delay.
  if (code.size() >= kPagerFrom && WorkerThread::availableProcessors() >= 3) {
    list.pagerRunning_.store(true, std::memory_order_relaxed);
    if (!pager_.start([&list] { list.keepPagesAhead(); })) {
      list.pagerRunning_.store(false, std::memory_order_relaxed);
    }
  }
}

void TokenizerThread::finish() {
  thread_.join();
  pager_.join();
  result_.get();
}

void tokenizeInto(std::string_view code, Output& output, TokenList& list, size_t windowBytes) {
  CompleteAtEnd complete(list.published_);
  // The worst case, from the source, as the comment-free text is never whole: three bytes of
  // token text per byte, one token per byte; one more of each for the line feed and start that
  // are written ahead, and room for a chunk written past.
  list.reserve(3 * code.size() + 1 + kPadding, code.size() + 1);
  // The listing runs a little longer than the text (a line feed per token, fewer blanks). Set
  // once, before the first batch, as a reader may look at it from then on.
  list.expectedListing_ = code.size() + code.size() / 4;
  if (list.wide_) {
    scanInWindows(code, output, windowBytes, list.text_.get(), list.wide_.get(), list.published_,
                  list.count_, list.textSize_);
  } else {
    scanInWindows(code, output, windowBytes, list.text_.get(), list.narrow_.get(), list.published_,
                  list.count_, list.textSize_);
  }
  publishTokens(list.published_, list.count_, true);
  output.write({"TOKENS:\n", list.listing()});
}

}  // namespace orv
