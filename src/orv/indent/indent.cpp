#include "orv/indent/indent.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "orv/base/prefault.h"
#include "orv/lexicalRules.h"
#include "orv/parser.h"
#include "orv/threads/threadGroup.h"
#include "orv/threads/workerThread.h"

namespace orv {

namespace {

constexpr std::string_view kIndent = "    ";
// Stands in for a "}" that names a variable, so that `var };` is not taken for a closing line.
constexpr std::string_view kRenamedBrace = "\x01";

// A case label ends where the translator's expression ends.
constexpr bool sameLabelEnds() {
  for (int c = 0; c < 256; ++c) {
    auto ch = static_cast<char>(c);
    if (endsExpression(ch) != byteArrayContains(endsCaseLabel, ch)) return false;
  }
  return true;
}
static_assert(sameLabelEnds());

// An `sqf:` block whose text spans lines in engine mode stands for as many lines: its first,
// indented as the translator started it, and the lines after it, kept as written.
constexpr char kBlockFirstLine = '\x02';
constexpr std::string_view kBlockNextLine = "\x03";

// What stands for a block's text: nothing for text on one line, else a first line and one line
// more for each line feed that the translation keeps (SqfBlockRule): outside string literals,
// once the blanks around the text are gone.
std::string blockLines(std::string_view text, const TranslateOptions& options) {
  if (options.mode != SqfMode::Engine) return {};
  size_t first = text.find_first_not_of(sqfBlockBlanks);
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(sqfBlockBlanks) + 1 - first);
  std::string lines;
  QuoteRule quotes;
  for (char c : text) {
    if (quotes.take(c) == QuoteRole::Outside && c == '\n') {
      if (lines.empty()) lines.push_back(kBlockFirstLine);
      lines.push_back('\n');
      lines.append(kBlockNextLine);
    }
  }
  return lines;
}

// The token list as the translator will see it, with the text of every `sqf:` block replaced by
// the lines it stands for and every "}" that names a variable renamed. Translated, it writes the
// same lines in the same order, but a block's lines hold nothing of its text and the lines left
// are told apart by their text alone.
//
// The blocks are where the lexer finds them (SqfBlockRule): the translator reads a block where
// "sqf" ":" stands at the start of a statement, and in a list that translates "sqf" ":" stands
// anywhere else only at the end of a case label. A "}" straight after "var" can only be that
// variable's name.
TokenList markedTokens(const TokenList& tokens, const TranslateOptions& options) {
  SqfBlockRule blocks;
  std::string blockText;
  TokenList marked;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string_view token = tokens[i].token;
    bool inBlock = blocks.inBlock();
    blocks.take(token);
    if (inBlock && blocks.inBlock()) {
      blockText.append(token);
    } else if (inBlock) {
      marked.append(blockLines(blockText, options));
      blockText.clear();
      marked.append(token);
    } else if (token == "}" && i > 0 && tokens[i - 1].token == "var") {
      marked.append(kRenamedBrace);
    } else {
      marked.append(token);
    }
  }
  if (blocks.inBlock()) marked.append(blockLines(blockText, options));
  return marked;
}

// The ends of the lines of a text, front to back: each line feed outside a string literal, by the
// lexer's quote and backslash rule (QuoteRule), then the end of the text. Every line the translator
// starts begins outside a string, and the rule's state after such a line feed is its state at the
// start, so one scan over the whole text splits it as scans that start afresh at each line would.
// The text is read 64 bytes at a time into masks of its line feeds, quotes and backslashes; which
// quotes count and which bytes lie inside a string follow from them with a few operations per
// block, so that a line costs about as little as finding its bit.
class LineEnds {
 public:
  explicit LineEnds(std::string_view text) : text_(text) {}

  // The end of the next line: where its line feed is, or the length of the text for the last.
  size_t next() {
    while (ends_ == 0) {
      if (blockAt_ >= text_.size()) return text_.size();
      loadBlock();
    }
    auto bit = static_cast<size_t>(std::countr_zero(ends_));
    ends_ &= ends_ - 1;
    return blockAt_ - kBlock + bit;
  }

 private:
  static constexpr size_t kBlock = 64;

  // Bit i of each mask is set when byte i of the block at `p` is a line feed, a quote, a backslash.
  struct Masks {
    uint64_t lineFeeds = 0;
    uint64_t quotes = 0;
    uint64_t backslashes = 0;
  };
  static Masks masksOf(const char* p) {
    Masks masks;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (int k = 0; k < 4; ++k) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      auto bitsOf = [chunk, k](__m128i wanted) {
        auto bits = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
        return uint64_t{bits} << (16 * k);
      };
      masks.lineFeeds |= bitsOf(lineFeed);
      masks.quotes |= bitsOf(quote);
      masks.backslashes |= bitsOf(backslash);
    }
#else
    for (size_t i = 0; i < kBlock; ++i) {
      masks.lineFeeds |= uint64_t{p[i] == '\n'} << i;
      masks.quotes |= uint64_t{p[i] == '"'} << i;
      masks.backslashes |= uint64_t{p[i] == '\\'} << i;
    }
#endif
    return masks;
  }

  void loadBlock() {
    const char* p = text_.data() + blockAt_;
    char last[kBlock];
    if (text_.size() - blockAt_ < kBlock) {
      // The last block, padded with bytes that mean nothing to the rule.
      std::memset(last, 0, kBlock);
      std::memcpy(last, p, text_.size() - blockAt_);
      p = last;
    }
    blockAt_ += kBlock;
    auto [lineFeeds, quotes, backslashes] = masksOf(p);
    // A backslash that is not itself protected protects the byte after it, the first byte of the
    // next block included.
    uint64_t protectedBytes = protectNext_;
    protectNext_ = 0;
    for (uint64_t rest = backslashes; rest != 0; rest &= rest - 1) {
      uint64_t bit = rest & (~rest + 1);
      if ((protectedBytes & bit) != 0) continue;
      if ((bit >> 63) != 0) {
        protectNext_ = 1;
      } else {
        protectedBytes |= bit << 1;
      }
    }
    // Every quote left opens or closes a string: a byte lies inside one (or is its opening quote)
    // when an odd number of them stand at or before it.
    uint64_t inString = quotes & ~protectedBytes;
    for (int shift = 1; shift < 64; shift *= 2) inString ^= inString << shift;
    inString ^= inStringBefore_;
    inStringBefore_ = (inString >> 63) != 0 ? ~uint64_t{0} : 0;
    ends_ = lineFeeds & ~inString;
  }

  std::string_view text_;
  size_t blockAt_ = 0;           // where the next block starts
  uint64_t ends_ = 0;            // the line ends of the current block not yet told
  uint64_t protectNext_ = 0;     // 1 when the next block's first byte is protected
  uint64_t inStringBefore_ = 0;  // all ones when the next block starts inside a string
};

// The lines that close a body: the end of one ("};"), the turn to an else branch, the end of an
// each loop. A line that opens a body ends in "{".
bool closesBody(std::string_view line) {
  return !line.empty() && line[0] == '}' &&
         (line == "};" || line == "} else {" || line.starts_with("} forEach ("));
}

bool opensBody(std::string_view line) {
  return !line.empty() && line.back() == '{';
}

// Where a walk over lines ended: the start of the line after the last it took, and the depth there.
struct WalkEnd {
  size_t next;
  size_t depth;
};

// Goes through the lines of `sqf` by their shapes, the lines as the translation of the marked
// tokens writes them, which `shapeOf(begin, end)` gives for the line from `begin` to `end` in turn;
// tells `take(begin, end, blanks)` of each line and the blanks that go in front of it. The walk
// starts at `from`, which must start a line the translator wrote, at `depth`, and takes each line
// that starts before `until`, the last of them whole.
template <typename ShapeOf, typename Take>
WalkEnd walkLines(std::string_view sqf, ShapeOf shapeOf, Take take, size_t from = 0,
                  size_t until = std::string_view::npos, size_t depth = 0) {
  // A line the translator starts begins outside a string, as the scan does.
  LineEnds lineEnds(sqf.substr(from));
  size_t at = from;
  while (at < sqf.size() && at < until) {
    size_t end = from + lineEnds.next();
    std::string_view shape = shapeOf(at, end);
    // All that the shape tells is read before `take`, which may write over the line.
    bool opens = opensBody(shape);
    if (closesBody(shape) && depth > 0) --depth;
    // A block's lines after its first keep the indentation they were written with; empty lines
    // stay empty.
    bool indented = end > at && shape != kBlockNextLine;
    take(at, end, indented ? depth * kIndent.size() : 0);
    if (opens) ++depth;
    at = end + 1;
  }
  return {std::min(at, sqf.size()), depth};
}

// Copies 32 bytes, all read before any is written.
inline void copyWide(char* to, const char* from) {
  uint64_t words[4];
  std::memcpy(words, from, sizeof words);
  std::memcpy(to, words, sizeof words);
}

// Indents `sqf` where it stands, in one walk over its lines with shapes from `makeShapes(text)`.
// The text first moves towards the end of the string's room, by as much as half its length; each
// line is then written with its blanks in front of what is still to be read, so that no line is
// overwritten before it is read, as long as the blanks so far fit in the gap. Should they not, the
// rest goes to a string of its own and joins the text at the end. Only the room the blanks take,
// or that gap, is memory the string did not use before.
template <typename MakeShapes>
void indentLines(std::string& sqf, MakeShapes makeShapes) {
  const size_t size = sqf.size();
  const size_t gap = std::min(sqf.capacity() - size, size / 2);
  sqf.resize(size + gap);
  char* const data = sqf.data();
  std::memmove(data + gap, data, size);
  const std::string_view moved(data + gap, size);
  char* to = data;
  std::string rest;  // the lines that did not fit in front of the text, once one did not
  bool spilled = false;
  // A line and its blanks are written with wide stores that may run past them, over the gap,
  // while the gap is that wide.
  constexpr size_t kWide = 32;
  static constexpr char kSpaces[kWide + 1] = "                                ";
  walkLines(moved, makeShapes(moved), [&](size_t at, size_t end, size_t blanks) {
    const char* from = moved.data() + at;
    size_t length = std::min(end + 1, size) - at;
    spilled = spilled || static_cast<size_t>(from - to) < blanks;
    if (spilled) {
      rest.append(blanks, kIndent[0]);
      rest.append(from, length);
      return;
    }
    size_t left = static_cast<size_t>(from - to) - blanks;  // the gap after this line's blanks
    if (blanks <= kWide && left >= kWide) {
      copyWide(to, kSpaces);
    } else {
      std::memset(to, kIndent[0], blanks);
    }
    to += blanks;
    if (length <= kWide && left >= kWide && at + kWide <= size) {
      copyWide(to, from);
    } else {
      std::memmove(to, from, length);
    }
    to += length;
  });
  sqf.resize(static_cast<size_t>(to - data));
  if (spilled) sqf.append(rest);
}

// Pairs each line of the text indented with the next line of `shapes`, the translation of the
// marked tokens.
auto pairedShapes(std::string_view shapes) {
  return [shapes](std::string_view sqf) {
    return [sqf, shapes, shapeEnds = LineEnds(shapes), shapeAt = size_t{0}](size_t at,
                                                                            size_t end) mutable {
      if (shapeAt >= shapes.size()) return sqf.substr(at, end - at);
      size_t shapeEnd = shapeEnds.next();
      std::string_view shape = shapes.substr(shapeAt, shapeEnd - shapeAt);
      shapeAt = shapeEnd + 1;
      return shape;
    };
  };
}

// Whether taking `block` out of `sqf` leaves the split into lines as it is: no backslash stands
// before it (a block starts a line), and scanned from inside a string or from outside one, it
// holds no line end and ends as it started, with no backslash pending. The bytes around it then
// split the same with it or without it. The two scans protect the same bytes and turn at the same
// quotes, one inside a string where the other is outside: so a line feed anywhere ends a line in
// one of them, and both end as they started when the quotes that count are even in number.
bool leavesSplitAlone(std::string_view sqf, ShapeEdits::Range block) {
  if (block.begin > 0 && sqf[block.begin - 1] == kBackslash) return false;
  QuoteRule quotes;
  bool oddQuotes = false;
  for (size_t i = block.begin; i < block.end; ++i) {
    char c = sqf[i];
    if (c == '\n') return false;
    if (quotes.take(c) == QuoteRole::Quote) oddQuotes = !oddQuotes;
  }
  return !oddQuotes && !quotes.protectsNext();
}

// The index of the first block of `edits` that begins at `from` or after it.
size_t firstBlockFrom(const ShapeEdits& edits, size_t from) {
  auto first =
      std::lower_bound(edits.blocks.begin(), edits.blocks.end(), from,
                       [](ShapeEdits::Range block, size_t at) { return block.begin < at; });
  return static_cast<size_t>(first - edits.blocks.begin());
}

// Whether every block that begins from `from` to before `to` leaves the split into lines alone.
bool blocksLeaveSplitAlone(std::string_view sqf, const ShapeEdits& edits, size_t from, size_t to) {
  // The blocks lie far apart in a long text: their bytes are asked for well before they are read.
  constexpr size_t kLookAhead = 16;
  const std::vector<ShapeEdits::Range>& blocks = edits.blocks;
  for (size_t k = firstBlockFrom(edits, from); k < blocks.size() && blocks[k].begin < to; ++k) {
    if (k + kLookAhead < blocks.size())
      __builtin_prefetch(sqf.data() + blocks[k + kLookAhead].begin);
    if (!leavesSplitAlone(sqf, blocks[k])) return false;
  }
  return true;
}

// The shapes of the lines of `text` from `from` on, by the edits that the translation noted: a
// line's shape is the line with the edits that fall in it made.
class EditedShapes {
 public:
  EditedShapes(std::string_view text, const ShapeEdits& edits, size_t from)
      : text_(text),
        edits_(edits),
        nextBlock_(firstBlockFrom(edits, from)),
        nextBrace_(static_cast<size_t>(
            std::lower_bound(edits.namingBraces.begin(), edits.namingBraces.end(), from) -
            edits.namingBraces.begin())),
        editAt_(nextEdit()) {}

  std::string_view operator()(size_t at, size_t end) {
    // A line without an edit, most of them, costs a single compare.
    if (editAt_ >= end) return text_.substr(at, end - at);
    shape_.clear();
    for (size_t i = at; i < end;) {
      if (nextBlock_ < edits_.blocks.size() && edits_.blocks[nextBlock_].begin == i) {
        i = edits_.blocks[nextBlock_++].end;
      } else {
        if (nextBrace_ < edits_.namingBraces.size() && edits_.namingBraces[nextBrace_] == i) {
          shape_.append(kRenamedBrace);
          ++nextBrace_;
        } else {
          shape_.push_back(text_[i]);
        }
        ++i;
      }
    }
    editAt_ = nextEdit();
    return shape_;
  }

 private:
  size_t nextEdit() const {
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    return std::min(
        nextBlock_ < edits_.blocks.size() ? edits_.blocks[nextBlock_].begin : kNone,
        nextBrace_ < edits_.namingBraces.size() ? edits_.namingBraces[nextBrace_] : kNone);
  }

  std::string_view text_;
  const ShapeEdits& edits_;
  size_t nextBlock_;
  size_t nextBrace_;
  size_t editAt_;  // where the next edit is
  std::string shape_;
};

// A stretch of the lines of a long text, indented side by side with the others: first counted,
// to learn how many blanks it takes and so where it goes, then written there.
struct Stretch {
  size_t begin = 0;  // where its first line starts
  size_t until = 0;  // it holds the lines that start before this
  size_t next = 0;   // where the line after its last starts
  // Counted from a depth too great to reach nothing (kDeep): its indented lines, the sum and the
  // least of their depths less kDeep, and the depth at its end less kDeep. At a start depth d with
  // d + lowest >= 0 the walk meets no closing line at depth 0, and its blanks are
  // 4 * (lines * d + depthSum).
  size_t lines = 0;
  int64_t depthSum = 0;
  int64_t lowest = 0;
  int64_t depthChange = 0;
  size_t depth = 0;   // the depth at its start, once known
  size_t blanks = 0;  // and the blanks it takes from there
  size_t to = 0;      // where its text goes
};

constexpr size_t kDeep = size_t{1} << 40;

void countStretch(Stretch& stretch, std::string_view text, const ShapeEdits& edits) {
  Stretch counted{.begin = stretch.begin, .until = stretch.until};
  WalkEnd end = walkLines(
      text, EditedShapes(text, edits, counted.begin),
      [&counted](size_t, size_t, size_t blanks) {
        // Every indented line has blanks, at a depth of kDeep and more.
        if (blanks == 0) return;
        auto depth = static_cast<int64_t>(blanks / kIndent.size() - kDeep);
        ++counted.lines;
        counted.depthSum += depth;
        counted.lowest = std::min(counted.lowest, depth);
      },
      counted.begin, counted.until, kDeep);
  counted.next = end.next;
  counted.depthChange = static_cast<int64_t>(end.depth - kDeep);
  stretch = counted;
}

// Starts `stretch` at `depth`: the blanks it takes from there, and the depth it ends at; walked
// again at that depth where a closing line meets depth 0 in it.
size_t placeStretch(Stretch& stretch, size_t depth, std::string_view text,
                    const ShapeEdits& edits) {
  stretch.depth = depth;
  if (static_cast<int64_t>(depth) + stretch.lowest >= 0) {
    stretch.blanks =
        kIndent.size() * (stretch.lines * depth + static_cast<size_t>(stretch.depthSum));
    return static_cast<size_t>(static_cast<int64_t>(depth) + stretch.depthChange);
  }
  size_t blanks = 0;
  WalkEnd end = walkLines(
      text, EditedShapes(text, edits, stretch.begin),
      [&blanks](size_t, size_t, size_t lineBlanks) { blanks += lineBlanks; }, stretch.begin,
      stretch.until, depth);
  stretch.blanks = blanks;
  return end.depth;
}

// Indents a long `sqf` by its edits in `parts` stretches side by side. A stretch is first counted
// from the line feed after an even share of the text, as if a line started there; when the stretch
// before it turns out to end elsewhere (the line feed was inside a string), it is counted again
// from where that one ends. Once the stretches before each are counted, where its text goes is
// known, and all are written at once from a copy of the text into `sqf`, which only grows. Returns
// false, with `sqf` as it was, when a block does not leave the split into lines alone.
bool indentSideBySide(std::string& sqf, const ShapeEdits& edits, size_t parts) {
  const size_t size = sqf.size();
  std::unique_ptr<char[]> copy(new char[size]);
  preferLargePages(copy.get(), size);
  const std::string_view original(sqf);
  const std::string_view text(copy.get(), size);
  std::vector<Stretch> stretches(parts);
  for (size_t k = 1; k < parts; ++k) {
    const void* lineFeed =
        std::memchr(sqf.data() + size / parts * k, '\n', size - size / parts * k);
    stretches[k].begin =
        lineFeed == nullptr
            ? size
            : static_cast<size_t>(static_cast<const char*>(lineFeed) - sqf.data()) + 1;
    stretches[k].begin = std::max(stretches[k].begin, stretches[k - 1].begin);
    stretches[k - 1].until = stretches[k].begin;
  }
  stretches.back().until = size;
  auto sideBySide = [parts](auto work) {
    std::atomic<size_t> taken{0};
    runOnThreads(parts, 0, [&taken, parts, &work] {
      for (size_t k; (k = taken.fetch_add(1, std::memory_order_relaxed)) < parts;) work(k);
    });
  };
  // The copy is made and the blocks are looked at in even shares beside the counting, which reads
  // the text where it stands.
  std::atomic<bool> splitAlone{true};
  sideBySide([&](size_t k) {
    size_t from = size / parts * k;
    size_t to = k + 1 < parts ? size / parts * (k + 1) : size;
    if (!blocksLeaveSplitAlone(original, edits, from, to)) {
      splitAlone.store(false, std::memory_order_relaxed);
      return;
    }
    std::memcpy(copy.get() + from, sqf.data() + from, to - from);
    countStretch(stretches[k], original, edits);
  });
  if (!splitAlone.load(std::memory_order_relaxed)) return false;
  size_t depth = 0;
  size_t to = 0;
  for (size_t k = 0; k < parts; ++k) {
    Stretch& stretch = stretches[k];
    size_t begin = k == 0 ? 0 : stretches[k - 1].next;
    if (stretch.begin != begin) {
      stretch.begin = begin;
      countStretch(stretch, text, edits);
    }
    stretch.to = to;
    depth = placeStretch(stretch, depth, text, edits);
    to += stretch.next - stretch.begin + stretch.blanks;
  }
  sqf.resize(to);
  char* const written = sqf.data();
  sideBySide([&](size_t k) {
    const Stretch& stretch = stretches[k];
    char* at = written + stretch.to;
    walkLines(
        text, EditedShapes(text, edits, stretch.begin),
        [&at, &text](size_t begin, size_t end, size_t blanks) {
          size_t length = std::min(end + 1, text.size()) - begin;
          std::memset(at, kIndent[0], blanks);
          std::memcpy(at + blanks, text.data() + begin, length);
          at += blanks + length;
        },
        stretch.begin, stretch.until, stretch.depth);
  });
  return true;
}

// A text is indented side by side in stretches of at least this much each, and only with this many
// processors or more.
constexpr size_t kStretchBytes = size_t{512} << 10;
constexpr size_t kSideBySideProcessors = 8;

}  // namespace

void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options) {
  const std::string shapes = Parse(markedTokens(tokens, options), options);
  indentLines(sqf, pairedShapes(shapes));
}

void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options,
                   const ShapeEdits& edits) {
  // Side by side, the lines are walked twice and the text copied once: more work in all, which
  // pays where there are many processors to share it.
  auto processors = static_cast<size_t>(WorkerThread::availableProcessors());
  size_t parts =
      processors < kSideBySideProcessors ? 1 : std::min(sqf.size() / kStretchBytes, processors);
  indentInPlace(sqf, tokens, options, edits, parts);
}

void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options,
                   const ShapeEdits& edits, size_t parts) {
  // The marked translation is `sqf` with every block's text taken out (or, for a block over
  // several lines, put as its lines) and every naming brace renamed. Where every block leaves the
  // line split as it found it, the two split into the same lines, and a line's shape is the line
  // with the edits that fall in it made. Otherwise, which is rare, the marked tokens are
  // translated again to give the shapes.
  if (parts > 1 && !sqf.empty()) {
    if (!indentSideBySide(sqf, edits, parts)) indentInPlace(sqf, tokens, options);
    return;
  }
  if (!blocksLeaveSplitAlone(sqf, edits, 0, sqf.size())) return indentInPlace(sqf, tokens, options);
  indentLines(sqf, [&edits](std::string_view text) { return EditedShapes(text, edits, 0); });
}

std::string indentOutput(std::string_view sqf, const TokenList& tokens,
                         const TranslateOptions& options) {
  std::string indented;
  indented.reserve(sqf.size() + sqf.size() / 2);
  indented.assign(sqf);
  indentInPlace(indented, tokens, options);
  return indented;
}

std::string indentOutput(std::string_view sqf, const TokenList& tokens,
                         const TranslateOptions& options, const ShapeEdits& edits) {
  std::string indented;
  indented.reserve(sqf.size() + sqf.size() / 2);
  indented.assign(sqf);
  indentInPlace(indented, tokens, options, edits);
  return indented;
}

}  // namespace orv
