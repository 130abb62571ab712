#include "orv/warnings/warningCandidates.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "orv/lexicalRules.h"

namespace orv {

namespace {

// The pass is a table-driven DFA over the bytes: one table look-up per byte, and a data-dependent
// branch only on the rare bytes the table cannot decide alone (a slash that may open a comment,
// the colon of an inline block, a candidate). A state is what the text so far means for the next
// byte: a token has just ended ("fresh"), a word followed by whitespace, the keyword prefix a fresh
// word spells, inside a string, after an escaping backslash.

// The letters used in keywords; each has its own class in either case, so that the DFA can track
// which keywords a fresh word may still spell.
constexpr std::array<char, 26> keywordLetters() {
  std::array<char, 26> letters{};
  size_t count = 0;
  for (char c = 'a'; c <= 'z'; ++c) {
    bool used = false;
    for (std::string_view keyword : keywords) used = used || byteArrayContains(keyword, c);
    if (used) letters[count++] = c;
  }
  return letters;
}
constexpr std::array<char, 26> kKeywordLetters = keywordLetters();
constexpr size_t kLetterCount = [] {
  size_t count = 0;
  while (count < kKeywordLetters.size() && kKeywordLetters[count] != '\0') ++count;
  return count;
}();

// Byte classes: the bytes of one class have the same transitions.
enum Class : uint8_t {
  kOtherName,  // continues a name, spells no keyword
  kFirstLower,
  kFirstUpper = kFirstLower + kLetterCount,
  kBlank = kFirstUpper + kLetterCount,
  kColon,
  kDelimiterClass,  // any other delimiter
  kQuoteClass,
  kBackslashClass,
  kSlash,
  kOther,
  kClasses
};
// The row width: a state is stored as the offset of its row.
constexpr size_t kStride = 64;
static_assert(kClasses <= kStride);

constexpr std::array<uint8_t, 256> classes() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<unsigned char>(c);
    uint8_t cls = kOther;
    if (isWhitespace(byte)) {
      cls = kBlank;
    } else if (c == ':') {
      cls = kColon;
    } else if (isDelimiter(byte)) {
      cls = kDelimiterClass;
    } else if (c == kQuote) {
      cls = kQuoteClass;
    } else if (c == kBackslash) {
      cls = kBackslashClass;
    } else if (c == '/') {
      cls = kSlash;
    } else if (continuesName(byte)) {
      cls = kOtherName;
      for (size_t k = 0; k < kLetterCount; ++k) {
        if (c == kKeywordLetters[k]) cls = static_cast<uint8_t>(kFirstLower + k);
        if (c == kKeywordLetters[k] - 'a' + 'A') cls = static_cast<uint8_t>(kFirstUpper + k);
      }
    }
    table[c] = cls;
  }
  return table;
}
constexpr std::array<uint8_t, 256> kClassOf = classes();

// Every prefix of every keyword.
struct Prefixes {
  std::array<std::string_view, 64> texts{};
  size_t count = 0;
  constexpr size_t find(std::string_view text) const {
    for (size_t k = 0; k < count; ++k) {
      if (texts[k] == text) return k;
    }
    return count;
  }
};
constexpr Prefixes keywordPrefixes() {
  Prefixes prefixes;
  for (std::string_view keyword : keywords) {
    for (size_t length = 1; length <= keyword.size(); ++length) {
      std::string_view prefix = keyword.substr(0, length);
      if (prefixes.find(prefix) == prefixes.count) prefixes.texts[prefixes.count++] = prefix;
    }
  }
  return prefixes;
}
constexpr Prefixes kPrefixes = keywordPrefixes();

enum State : uint8_t {
  kFresh,              // a token has just ended: nothing pending
  kNotFresh,           // pending text that continues no word
  kProtected,          // the same, right after an escaping backslash
  kAfterWord,          // whitespace after a word that did not end as a keyword
  kAfterSqf,           // after the keyword `sqf`, whitespace aside: a colon opens an inline block
  kInWord,             // in a word that spells no keyword
  kInString,           // in a string literal (part of a word)
  kInStringProtected,  // the same, after a backslash
  kFirstPrefix,        // a fresh all-letter word spelling kPrefixes.texts[k] so far: lower case
                       // at kFirstPrefix + 2k, with capitals at kFirstPrefix + 2k + 1
  kOrdinary = kFirstPrefix + 2 * kPrefixes.count,
  // Results of step() besides the ordinary states; they have no row.
  kAccept = kOrdinary,  // a candidate: the answer is yes
  kBlock,               // the colon of `sqf:`, which opens an inline block
};

// A table entry is the next state's row offset, or one of these values, the only ones with
// kSpecial set: a candidate; the colon of an inline block; a slash (may open a comment), with the
// previous state's number in the low bits.
constexpr uint16_t kSpecial = 1 << 13;
constexpr uint16_t kCandidate = kSpecial;
constexpr uint16_t kInlineBlock = kSpecial | 1 << 12;
constexpr uint16_t kSlashAfter = kSpecial | 1 << 11;
constexpr uint16_t kStateBits = (1 << 7) - 1;
static_assert(kOrdinary * kStride <= kSpecial && kOrdinary <= kStateBits + 1);

constexpr uint8_t prefixState(size_t prefix, bool capitals) {
  return static_cast<uint8_t>(kFirstPrefix + 2 * prefix + (capitals ? 1 : 0));
}

struct Automaton {
  // For each state and class, the next state's row offset.
  std::array<uint16_t, kOrdinary * kStride> next{};
};

// The transition from `state` on a byte of class `cls`, a slash read as opening no comment.
constexpr uint8_t step(uint8_t state, uint8_t cls, bool literal) {
  if (state == kInString) {
    return cls == kBackslashClass ? kInStringProtected : cls == kQuoteClass ? kInWord : kInString;
  }
  if (state == kInStringProtected) return kInString;
  if (state == kProtected) {
    // An escaped quote opens no string; an escaped backslash escapes nothing.
    if (cls == kQuoteClass) return kInWord;
    if (cls == kBackslashClass) return kNotFresh;
    return step(kNotFresh, cls, literal);
  }
  bool spelling = state >= kFirstPrefix && state < kOrdinary;
  size_t prefix = spelling ? (state - kFirstPrefix) / 2 : 0;
  bool capitals = spelling && (state - kFirstPrefix) % 2 == 1;
  // Whether the word so far is a whole keyword (in lower case), and whether it is `sqf`.
  bool keyword = spelling && !capitals && stringArrayContains(keywords, kPrefixes.texts[prefix]);
  bool sqf = keyword && kPrefixes.texts[prefix] == "sqf";
  switch (cls) {
    case kBlank:
      if (spelling) return keyword ? (sqf ? kAfterSqf : kFresh) : kAfterWord;
      if (state == kInWord) return kAfterWord;
      return state;
    case kColon:
      if (sqf || state == kAfterSqf) return literal ? kAccept : kBlock;
      return kFresh;
    case kDelimiterClass:
      return kFresh;
    case kBackslashClass:
      return kProtected;
    case kSlash:
    case kOther:
      return kNotFresh;
    case kQuoteClass:
      return state == kAfterWord ? kAccept : kInString;
    default:
      break;
  }
  // A byte that continues a name.
  if (state == kAfterWord) return kAccept;  // whitespace between two words
  if (state == kInWord || state == kNotFresh) return kInWord;
  // Literal mode splits a keyword off the front of a name.
  if (spelling && literal && isKeyword(kPrefixes.texts[prefix])) return kAccept;
  if (cls == kOtherName) return kInWord;
  bool capital = cls >= kFirstUpper;
  if (capital && !literal) return kInWord;  // only a lower-case keyword ends a word
  char letter = kKeywordLetters[cls - (capital ? kFirstUpper : kFirstLower)];
  char spelled[kLongestKeyword + 1] = {};
  size_t length = 0;
  if (spelling) {
    for (char c : kPrefixes.texts[prefix]) spelled[length++] = c;
  }
  if (length == kLongestKeyword) return kInWord;
  spelled[length++] = letter;
  size_t extended = kPrefixes.find(std::string_view(spelled, length));
  if (extended == kPrefixes.count) return kInWord;
  return prefixState(extended, capitals || capital);
}

Automaton build(bool literal) {
  Automaton automaton;
  for (size_t state = 0; state < kOrdinary; ++state) {
    for (size_t cls = 0; cls < kClasses; ++cls) {
      uint16_t value = static_cast<uint16_t>(kSlashAfter | state);
      // Engine mode: comment markers inside a string are text.
      bool inString = state == kInString || state == kInStringProtected;
      if (cls != kSlash || (inString && !literal)) {
        uint8_t next = step(static_cast<uint8_t>(state), static_cast<uint8_t>(cls), literal);
        value = next == kAccept  ? kCandidate
                : next == kBlock ? kInlineBlock
                                 : static_cast<uint16_t>(next * kStride);
      }
      automaton.next[state * kStride + cls] = value;
    }
  }
  return automaton;
}

const Automaton& automaton(SqfMode mode) {
  static const Automaton literal = build(true);
  static const Automaton engine = build(false);
  return mode == SqfMode::Literal ? literal : engine;
}

// Just past the end of the comment that starts at `i`.
size_t commentEnd(std::string_view source, size_t i) {
  if (source[i + 1] == '/') {
    size_t lineFeed = source.find('\n', i + 2);
    return lineFeed == source.npos ? source.size() : lineFeed + 1;
  }
  size_t close = source.find("*/", i + 1);
  return close == source.npos ? source.size() : close + 2;
}

bool startsComment(std::string_view source, size_t i) {
  return source[i] == '/' && i + 1 < source.size() &&
         (source[i + 1] == '/' || source[i + 1] == '*');
}

// Just past the `sqf` that closes an inline block whose text starts at `i`; npos when none does
// or the end is unclear, which makes the source a candidate. Engine mode keeps the block's
// whitespace, so nothing in it is joined. Only a `sqf` right after a delimiter (whitespace aside)
// counts: after other text, a lexer that drops whitespace would join the two, and one that splits
// keywords off names would end the block inside a word that begins with `sqf`. One at the very
// end of the text may be dropped.
size_t inlineBlockEnd(std::string_view source, size_t i) {
  QuoteRule quotes;
  size_t word = 0;             // name bytes just before `i`
  bool afterDelimiter = true;  // the kept text before the current word ends in a delimiter
  bool wordAfterDelimiter = false;
  auto spellsSqf = [&](size_t from) {
    return foldKeywordCase(source[from]) == 's' && isKeyword(source.substr(from, 3));
  };
  for (; i < source.size(); ++i) {
    // Engine mode, the only one with inline blocks here: comments end at strings.
    if (!quotes.inString() && startsComment(source, i)) {
      i = commentEnd(source, i) - 1;
      continue;
    }
    auto c = static_cast<unsigned char>(source[i]);
    QuoteRole role = quotes.take(static_cast<char>(c));
    bool outside = role == QuoteRole::Outside;
    if (outside && continuesName(c)) {
      if (word == 0) wordAfterDelimiter = afterDelimiter;
      ++word;
      if (word == 4 && spellsSqf(i - 3)) return std::string_view::npos;
      // A `sqf` ending a longer word ends the block for a lexer that splits keywords off the
      // front of names (`varsqf`).
      if (word >= 3 && spellsSqf(i - 2) && (word > 3 || !wordAfterDelimiter)) {
        return std::string_view::npos;
      }
      continue;
    }
    if (word == 3 && spellsSqf(i - 3)) return wordAfterDelimiter ? i : std::string_view::npos;
    if (word > 0) afterDelimiter = false;
    word = 0;
    if (!outside || !isWhitespace(c)) afterDelimiter = outside && isDelimiter(c);
  }
  return std::string_view::npos;
}

constexpr uint16_t kRow(State state) {
  return static_cast<uint16_t>(state * kStride);
}

// Handles the byte at `i`, whose transition gave the special value `after`: true for a candidate;
// else sets `state` to the next state and `i` to the last byte consumed.
bool takeSpecial(std::string_view source, const uint16_t* next, uint16_t after, uint16_t& state,
                 size_t& i) {
  if (after == kCandidate) return true;
  if ((after & kSlashAfter) == kSlashAfter) {
    state = static_cast<uint16_t>((after & kStateBits) * kStride);
    if (!startsComment(source, i)) {
      state = next[state + kOther];
      return false;
    }
    // Comments are removed before tokenizing, so a word may spell a keyword across one (`i//…`
    // then `f` on the next line reads `if…`, which --literal splits off a name). Rare: left to
    // the full scan.
    if (state >= kRow(kFirstPrefix)) return true;
    i = commentEnd(source, i) - 1;
    return false;
  }
  // The colon of `sqf:` in engine mode: skip the block, which keeps its text as written.
  size_t end = inlineBlockEnd(source, i + 1);
  if (end == std::string_view::npos) return true;
  i = end - 1;
  state = kRow(kFresh);
  return false;
}

// A chunk of the text scanned from a start state: its range, how far the scan has got (a comment
// or a block may take it past `end`) and in which state, or that it found a candidate.
struct Stretch {
  size_t begin = 0;
  size_t end = 0;
  size_t at = 0;
  uint16_t state = kRow(kFresh);
  bool candidate = false;

  bool done() const { return candidate || at >= end; }
};

// Scans the rest of `stretch`.
void readOn(std::string_view source, const uint16_t* next, Stretch& stretch) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
  uint16_t state = stretch.state;
  size_t i = stretch.at;
  for (; i < stretch.end; ++i) {
    uint16_t after = next[state + kClassOf[bytes[i]]];
    if ((after & kSpecial) == 0) [[likely]] {
      state = after;
    } else if (takeSpecial(source, next, after, state, i)) {
      stretch.candidate = true;
      break;
    }
  }
  stretch.at = i;
  stretch.state = state;
}

// A text of 16 KiB or more is scanned as four interleaved chunks, each from a line start in the
// fresh state, which is nearly always right; a chunk scanned from a wrong guess is scanned again.
// The four chains of look-ups are independent, so the CPU overlaps their loads.
constexpr size_t kStretches = 4;
constexpr size_t kStretchesFrom = size_t{16} << 10;

// Scans the four chunks interleaved until one is done; the four states stay in registers until a
// special byte.
void readSideBySide(std::string_view source, const uint16_t* next,
                    std::array<Stretch, kStretches>& stretches) {
  static_assert(kStretches == 4);
  const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
  for (;;) {
    size_t steps = source.size();
    for (const Stretch& stretch : stretches) {
      steps = std::min(steps, stretch.done() ? 0 : stretch.end - stretch.at);
    }
    if (steps == 0) return;
    const unsigned char* in0 = bytes + stretches[0].at;
    const unsigned char* in1 = bytes + stretches[1].at;
    const unsigned char* in2 = bytes + stretches[2].at;
    const unsigned char* in3 = bytes + stretches[3].at;
    size_t state0 = stretches[0].state;
    size_t state1 = stretches[1].state;
    size_t state2 = stretches[2].state;
    size_t state3 = stretches[3].state;
    size_t step = 0;
    for (; step < steps; ++step) {
      state0 = next[state0 + kClassOf[in0[step]]];
      state1 = next[state1 + kClassOf[in1[step]]];
      state2 = next[state2 + kClassOf[in2[step]]];
      state3 = next[state3 + kClassOf[in3[step]]];
      if (((state0 | state1 | state2 | state3) & kSpecial) != 0) break;
    }
    std::array<size_t, kStretches> states = {state0, state1, state2, state3};
    for (size_t k = 0; k < kStretches; ++k) {
      Stretch& stretch = stretches[k];
      stretch.at += step;
      auto after = static_cast<uint16_t>(states[k]);
      if (step < steps && (after & kSpecial) != 0) {
        stretch.candidate = takeSpecial(source, next, after, stretch.state, stretch.at);
      } else {
        stretch.state = after;
      }
      if (step < steps) ++stretch.at;
    }
  }
}

}  // namespace

bool mayHaveTextWarnings(std::string_view source, SqfMode mode) {
  if (std::memchr(source.data(), '\r', source.size()) != nullptr) return true;
  const uint16_t* next = automaton(mode).next.data();
  const size_t size = source.size();
  std::array<Stretch, kStretches> stretches{};
  size_t count = size >= kStretchesFrom ? kStretches : 1;
  // Engine mode skips a byte order mark.
  size_t begin = textStart(source, mode);
  for (size_t k = 0; k < count; ++k) {
    size_t end = size;
    if (k + 1 < count) {
      end = source.find('\n', std::max(begin, size / count * (k + 1)));
      end = end == source.npos ? size : end + 1;
    }
    stretches[k].begin = begin;
    stretches[k].at = begin;
    stretches[k].end = end;
    begin = end;
  }
  if (count == kStretches) readSideBySide(source, next, stretches);
  // A chunk's scan stands if the scan before it ended exactly at its start in the fresh state;
  // otherwise it is scanned again from where that one ended.
  size_t at = stretches[0].begin;
  uint16_t state = kRow(kFresh);
  for (size_t k = 0; k < count; ++k) {
    Stretch& stretch = stretches[k];
    if (at >= stretch.end) continue;  // a comment or a block carried the scan past it
    if (at != stretch.begin || state != kRow(kFresh)) {
      stretch.at = at;
      stretch.state = state;
      stretch.candidate = false;
    }
    if (!stretch.done()) readOn(source, next, stretch);
    if (stretch.candidate) return true;
    at = stretch.at;
    state = stretch.state;
  }
  // Text still pending at the end is dropped (an open string with it): a candidate.
  return state != kRow(kFresh) && state != kRow(kAfterSqf);
}

}  // namespace orv
