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

// Markers for an engine-mode `sqf:` block whose text spans lines: its first line, indented like a
// line the translator starts, and each line after it, kept as written.
constexpr char kBlockFirstLine = '\x02';
constexpr std::string_view kBlockNextLine = "\x03";

// The stand-in for a block's text: nothing for one line, else a first-line marker and one line
// more per line feed that the translation keeps (SqfBlockRule): those outside string literals,
// once the whitespace around the text is trimmed.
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

// The token list with every `sqf:` block's text replaced by its stand-in lines and every "}" that
// names a variable renamed. Its translation has the same lines in the same order, but a block's
// lines hold none of its text, so every other line can be classified by its text alone.
//
// Blocks are found as the lexer finds them (SqfBlockRule): the translator reads a block where
// "sqf" ":" starts a statement, and in a list that translates, "sqf" ":" appears elsewhere only at
// the end of a case label. A "}" right after "var" can only be that variable's name.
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

// The line ends of a text, in order: each line feed outside a string literal by the lexer's quote
// and backslash rule (QuoteRule), then the end of the text. Every line the translator starts
// begins outside a string, where the rule is in its initial state, so one scan of the whole text
// splits it as a fresh scan per line would. The text is read 64 bytes at a time into bitmasks of
// line feeds, quotes and backslashes; escapes and in-string bytes follow with a few bit operations
// per block, so a line costs little more than finding its bit.
class LineEnds {
 public:
  explicit LineEnds(std::string_view text) : text_(text) {}

  // The end of the next line: its line feed's offset, or the text's length for the last line.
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
      // The last block, padded with zeros, which mean nothing to the quote rule.
      std::memset(last, 0, kBlock);
      std::memcpy(last, p, text_.size() - blockAt_);
      p = last;
    }
    blockAt_ += kBlock;
    auto [lineFeeds, quotes, backslashes] = masksOf(p);
    // An unescaped backslash escapes the next byte, which may be the next block's first.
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
    // Each unescaped quote opens or closes a string: a byte is inside one (or is its opening
    // quote) when an odd number of them are at or before it, a prefix XOR.
    uint64_t inString = quotes & ~protectedBytes;
    for (int shift = 1; shift < 64; shift *= 2) inString ^= inString << shift;
    inString ^= inStringBefore_;
    inStringBefore_ = (inString >> 63) != 0 ? ~uint64_t{0} : 0;
    ends_ = lineFeeds & ~inString;
  }

  std::string_view text_;
  size_t blockAt_ = 0;           // where the next block starts
  uint64_t ends_ = 0;            // the line ends of the current block not yet returned
  uint64_t protectNext_ = 0;     // 1 when the next block's first byte is escaped
  uint64_t inStringBefore_ = 0;  // all ones when the next block starts inside a string
};

// A line that closes a body: "};", "} else {", or the end of a forEach loop. A line that opens
// one ends in "{".
bool closesBody(std::string_view line) {
  return !line.empty() && line[0] == '}' &&
         (line == "};" || line == "} else {" || line.starts_with("} forEach ("));
}

bool opensBody(std::string_view line) {
  return !line.empty() && line.back() == '{';
}

// Where a pass over lines stopped: the start of the line after its last, and the depth there.
struct WalkEnd {
  size_t next;
  size_t depth;
};

// One pass over the lines of `sqf`, classified by their shapes (the lines as the translation of
// the marked tokens writes them), which `shapeOf(begin, end)` returns for each line in turn; calls
// `take(begin, end, blanks)` with each line and the whitespace to put in front of it. Starts at
// `from`, which must start a line the translator wrote, at `depth`, and takes every line that
// starts before `until`, the last one whole.
template <typename ShapeOf, typename Take>
WalkEnd walkLines(std::string_view sqf, ShapeOf shapeOf, Take take, size_t from = 0,
                  size_t until = std::string_view::npos, size_t depth = 0) {
  // A line the translator starts begins outside a string, as the scan does.
  LineEnds lineEnds(sqf.substr(from));
  size_t at = from;
  while (at < sqf.size() && at < until) {
    size_t end = from + lineEnds.next();
    std::string_view shape = shapeOf(at, end);
    // Read the shape before `take`, which may overwrite the line.
    bool opens = opensBody(shape);
    if (closesBody(shape) && depth > 0) --depth;
    // A block's lines after its first keep their own indentation; empty lines stay empty.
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

// Indents `sqf` in place in one pass, with shapes from `makeShapes(text)`. The text first moves
// towards the end of the string's capacity, by at most half its length; each line is then written
// with its whitespace ahead of the unread text, so no line is overwritten before it is read while
// the whitespace so far fits in the gap. Once it does not, the rest goes to a separate string
// appended at the end. The only memory the string did not use before is the gap, or the room the
// whitespace takes.
template <typename MakeShapes>
void indentLines(std::string& sqf, MakeShapes makeShapes) {
  const size_t size = sqf.size();
  const size_t gap = std::min(sqf.capacity() - size, size / 2);
  sqf.resize(size + gap);
  char* const data = sqf.data();
  std::memmove(data + gap, data, size);
  const std::string_view moved(data + gap, size);
  char* to = data;
  std::string rest;  // the lines from the first that did not fit ahead of the unread text
  bool spilled = false;
  // Short lines and their whitespace are written with 32-byte stores that may overrun into the
  // gap, while the gap is that wide.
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
    size_t left = static_cast<size_t>(from - to) - blanks;  // the gap after this line's indent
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

// Shapes from `shapes`, the translation of the marked tokens: its lines pair one to one with the
// text's.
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

// Whether removing `block` from `sqf` leaves the line split unchanged: no backslash right before
// it (a block starts a line), and, scanned from inside or outside a string, it holds no line end
// and ends in its start state with no escape pending. Then the bytes around it split the same with
// or without it. The two scans escape the same bytes and toggle at the same quotes, each inside a
// string where the other is outside: so any line feed ends a line in one of them, and both end as
// they started when the unescaped quotes are even in number.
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

// The index of the first block of `edits` that begins at or after `from`.
size_t firstBlockFrom(const ShapeEdits& edits, size_t from) {
  auto first =
      std::lower_bound(edits.blocks.begin(), edits.blocks.end(), from,
                       [](ShapeEdits::Range block, size_t at) { return block.begin < at; });
  return static_cast<size_t>(first - edits.blocks.begin());
}

// Whether every block that begins in [from, to) leaves the line split unchanged.
bool blocksLeaveSplitAlone(std::string_view sqf, const ShapeEdits& edits, size_t from, size_t to) {
  // Blocks lie far apart in a long text: prefetch each well before it is read.
  constexpr size_t kLookAhead = 16;
  const std::vector<ShapeEdits::Range>& blocks = edits.blocks;
  for (size_t k = firstBlockFrom(edits, from); k < blocks.size() && blocks[k].begin < to; ++k) {
    if (k + kLookAhead < blocks.size())
      __builtin_prefetch(sqf.data() + blocks[k + kLookAhead].begin);
    if (!leavesSplitAlone(sqf, blocks[k])) return false;
  }
  return true;
}

// The line shapes of `text` from `from` on, from the edits the translation noted: a line's shape
// is the line with its edits applied.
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
    // Most lines have no edit and cost a single compare.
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

// A chunk of the lines of a long text, indented in parallel with the others: first counted, to
// learn how much whitespace it adds and so where its output goes, then written there.
struct Stretch {
  size_t begin = 0;  // where its first line starts
  size_t until = 0;  // it holds the lines that start before this
  size_t next = 0;   // where the line after its last starts
  // Counted from a start depth so large (kDeep) that it never reaches 0: the indented lines, the
  // sum and the minimum of their depths minus kDeep, and the end depth minus kDeep. From a real
  // start depth d with d + lowest >= 0 no closing line meets depth 0, so the whitespace it adds is
  // 4 * (lines * d + depthSum).
  size_t lines = 0;
  int64_t depthSum = 0;
  int64_t lowest = 0;
  int64_t depthChange = 0;
  size_t depth = 0;   // the depth at its start, once known
  size_t blanks = 0;  // and the whitespace it adds from there
  size_t to = 0;      // where its output goes
};

constexpr size_t kDeep = size_t{1} << 40;

void countStretch(Stretch& stretch, std::string_view text, const ShapeEdits& edits) {
  Stretch counted{.begin = stretch.begin, .until = stretch.until};
  WalkEnd end = walkLines(
      text, EditedShapes(text, edits, counted.begin),
      [&counted](size_t, size_t, size_t blanks) {
        // A line with no whitespace is not indented: from kDeep, every indented line gets some.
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

// Starts `stretch` at `depth`: sets the whitespace it adds and returns the depth it ends at. If a
// closing line meets depth 0 in it, the chunk is passed over again from `depth`.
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

// Indents a long `sqf` by its edits in `parts` chunks in parallel. Each chunk is first counted from
// the first line feed after an even share of the text, as if a line started there; if the chunk
// before it ends elsewhere (the line feed was inside a string), it is counted again from there.
// The counts before each chunk give its output offset, and all chunks are then written in parallel
// from a copy of the text into `sqf`, which only grows. Returns false, with `sqf` unchanged, when
// a block would change the line split.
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
  // The copy and the block check run in even shares in the same parallel pass as the counting,
  // which reads the original text.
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

// Parallel indenting uses chunks of at least this size, and only with this many processors or
// more.
constexpr size_t kStretchBytes = size_t{512} << 10;
constexpr size_t kSideBySideProcessors = 8;

}  // namespace

void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options) {
  const std::string shapes = Parse(markedTokens(tokens, options), options);
  indentLines(sqf, pairedShapes(shapes));
}

void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options,
                   const ShapeEdits& edits) {
  // The parallel path passes over the lines twice and copies the text once: more work in all,
  // which pays only with many processors to share it.
  auto processors = static_cast<size_t>(WorkerThread::availableProcessors());
  size_t parts =
      processors < kSideBySideProcessors ? 1 : std::min(sqf.size() / kStretchBytes, processors);
  indentInPlace(sqf, tokens, options, edits, parts);
}

void indentInPlace(std::string& sqf, const TokenList& tokens, const TranslateOptions& options,
                   const ShapeEdits& edits, size_t parts) {
  // The marked translation is `sqf` with each block's text removed (or, for a block over several
  // lines, replaced by its stand-in lines) and each naming brace renamed. If no block changes the
  // line split, both split into the same lines and a line's shape is the line with its edits
  // applied. Otherwise (rare) the marked tokens are translated again for the shapes.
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
