#include "orv/warnings/warningCandidates.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "orv/lexicalRules.h"

namespace orv {

namespace {

// The pass is a table-driven automaton over the bytes: one look-up per byte, no branch that
// depends on the text but for the rare bytes whose meaning the table cannot hold alone (a slash
// that may open a comment, the colon of an inline block, a candidate found). Its states are what
// the text kept so far says about the next byte: whether a token has just ended ("fresh"), whether
// the last kept character continues a word and blanks followed it, the keyword a fresh word may
// still spell, a string under way and a backslash that protects.

// The letters that keywords are spelled with; each has a class of its own in either case, so that
// the automaton can follow a fresh word through the keywords it may spell.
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

// Byte classes: the bytes of one class lead every state to the same state.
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
// Rows are this wide, so that a state is the offset of its row.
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

// Every beginning of a keyword, as a fresh word may spell it so far.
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
  kFresh,              // the last token has ended: nothing is pending
  kNotFresh,           // text is pending that continues no word
  kProtected,          // the same, just after a backslash that protects the next character
  kAfterWord,          // blanks after a word that did not end as a keyword of its own
  kAfterSqf,           // after the keyword `sqf`, blanks aside: a colon opens an inline block
  kInWord,             // in a word that spells no keyword
  kInString,           // in a string literal (which is part of a word)
  kInStringProtected,  // the same, after a backslash
  kFirstPrefix,        // a fresh word of letters alone, spelling kPrefixes.texts[k] so far: in
                       // small letters at kFirstPrefix + 2k, with capitals at kFirstPrefix + 2k + 1
  kOrdinary = kFirstPrefix + 2 * kPrefixes.count,
  // What step() may lead to beside the ordinary states, which have no row.
  kAccept = kOrdinary,  // a candidate: the answer is yes
  kBlock,               // the colon of `sqf:`, which opens an inline block
};

// The table holds the offset of the next state's row, or one of these values, which alone have
// kSpecial set: a candidate; the colon of an inline block; a slash, which may open a comment, with
// the number of the state before it in the low bits.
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
  // The next state of each state for each class, as the offset of its row.
  std::array<uint16_t, kOrdinary * kStride> next{};
};

// The state after `state` takes a byte of class `cls`, a slash taken as no comment.
constexpr uint8_t step(uint8_t state, uint8_t cls, bool literal) {
  if (state == kInString) {
    return cls == kBackslashClass ? kInStringProtected : cls == kQuoteClass ? kInWord : kInString;
  }
  if (state == kInStringProtected) return kInString;
  if (state == kProtected) {
    // A protected quote opens nothing and a protected backslash protects nothing.
    if (cls == kQuoteClass) return kInWord;
    if (cls == kBackslashClass) return kNotFresh;
    return step(kNotFresh, cls, literal);
  }
  bool spelling = state >= kFirstPrefix && state < kOrdinary;
  size_t prefix = spelling ? (state - kFirstPrefix) / 2 : 0;
  bool capitals = spelling && (state - kFirstPrefix) % 2 == 1;
  // A word that ends here as a keyword of its own (in small letters), and whether it is `sqf`.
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
  // A character that continues a name.
  if (state == kAfterWord) return kAccept;  // blanks between two words
  if (state == kInWord || state == kNotFresh) return kInWord;
  // Literal SQF splits a keyword off the name it begins.
  if (spelling && literal && isKeyword(kPrefixes.texts[prefix])) return kAccept;
  if (cls == kOtherName) return kInWord;
  bool capital = cls >= kFirstUpper;
  if (capital && !literal) return kInWord;  // only a keyword in small letters ends a word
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
      if (cls != kSlash) {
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

// Where the comment that starts at `i` ends, past its last character.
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

// Past the `sqf` that closes an inline block whose text starts at `i`, or npos when none does.
// Engine SQF keeps the block's whitespace, so nothing in it is joined. Only a `sqf` right after a
// delimiter (blanks aside) counts: after other text, a lexer that drops the blanks would join the
// two, and one that splits keywords off names would end the block inside a word that begins with
// `sqf`. One at the very end of the text may be dropped.
size_t inlineBlockEnd(std::string_view source, size_t i) {
  QuoteRule quotes;
  size_t word = 0;             // name characters just before `i`
  bool afterDelimiter = true;  // the text kept before the word under way ends with a delimiter
  bool wordAfterDelimiter = false;
  auto spellsSqf = [&](size_t from) {
    return foldKeywordCase(source[from]) == 's' && isKeyword(source.substr(from, 3));
  };
  for (; i < source.size(); ++i) {
    if (startsComment(source, i)) {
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
      // A `sqf` at the end of a longer word ends the block for a lexer that splits keywords off
      // the front of names (`varsqf`).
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

// Takes the byte at `i`, which led to the special value `after`: returns true for a candidate;
// else sets `state` to the state after it, and `i` to the last byte taken.
bool takeSpecial(std::string_view source, const uint16_t* next, uint16_t after, uint16_t& state,
                 size_t& i) {
  if (after == kCandidate) return true;
  if ((after & kSlashAfter) == kSlashAfter) {
    state = static_cast<uint16_t>((after & kStateBits) * kStride);
    if (!startsComment(source, i)) {
      state = next[state + kOther];
      return false;
    }
    // Comments are gone before the tokenizer reads the text, so a word with one inside may
    // spell a keyword across it (`i//…` and `f` on the next line are `if…`, which --literal
    // splits off a name). Rare enough to leave to the whole reading.
    if (state >= kRow(kFirstPrefix)) return true;
    i = commentEnd(source, i) - 1;
    return false;
  }
  // The colon of `sqf:` in engine SQF: the block keeps its text as written.
  size_t end = inlineBlockEnd(source, i + 1);
  if (end == std::string_view::npos) return true;
  i = end - 1;
  state = kRow(kFresh);
  return false;
}

// A stretch of the text read from a state: where it begins and ends, and how far the reading has
// come (a comment or a block may take it past the end) in which state, or that it found a
// candidate.
struct Stretch {
  size_t begin = 0;
  size_t end = 0;
  size_t at = 0;
  uint16_t state = kRow(kFresh);
  bool candidate = false;

  bool done() const { return candidate || at >= end; }
};

// Reads the rest of `stretch`.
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

// Long texts are read in four stretches side by side, each from a line start as if a token had
// just ended there, which it nearly always has: a stretch read from a wrong guess is read again.
// The four readings do not wait for one another, so the processor overlaps their look-ups.
constexpr size_t kStretches = 4;
constexpr size_t kStretchesFrom = size_t{16} << 10;

// Reads the stretches side by side until one is done. The four states stay in registers while no
// byte is special.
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
  size_t begin = 0;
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
  // A stretch's reading counts when the exact reading before it ended where it begins, in the
  // state it was read from; else it is read again from where that one ended.
  size_t at = 0;
  uint16_t state = kRow(kFresh);
  for (size_t k = 0; k < count; ++k) {
    Stretch& stretch = stretches[k];
    if (at >= stretch.end) continue;  // a comment or a block took the reading past it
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
  // Text still pending at the end is dropped, an open string with it.
  return state != kRow(kFresh) && state != kRow(kAfterSqf);
}

}  // namespace orv
