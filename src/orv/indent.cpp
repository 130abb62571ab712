#include "orv/indent.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "orv/lexicalRules.h"
#include "orv/parser.h"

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
  constexpr std::string_view kBlanks = " \t\n\r";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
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

// Where the line that starts at `from` ends: the next line feed outside a string literal, by the
// lexer's quote and backslash rule, or the end of the text. Every line the translator starts
// begins outside a string, so each line's scan starts afresh. Only a line feed, a quote or a
// backslash can change the answer or the rule's state, beyond ending the protection of a
// backslash, so the bytes between them are skipped sixteen at a time where the processor can.
size_t lineEnd(std::string_view text, size_t from) {
  QuoteRule quotes;
  const char* bytes = text.data();
  const size_t size = text.size();
  for (size_t i = from; i < size;) {
    size_t special = i;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; special + 16 <= size; special += 16) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + special));
      __m128i hits = _mm_or_si128(
          _mm_cmpeq_epi8(chunk, lineFeed),
          _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
      if (int mask = _mm_movemask_epi8(hits)) {
        special += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        break;
      }
    }
#endif
    while (special < size && bytes[special] != '\n' && bytes[special] != '"' &&
           bytes[special] != '\\') {
      ++special;
    }
    // The ordinary bytes skipped end a backslash's protection, as the last of them alone would.
    if (special > i) quotes.take(bytes[special - 1]);
    if (special == size) break;
    if (quotes.take(bytes[special]) == QuoteRole::Outside && bytes[special] == '\n') return special;
    i = special + 1;
  }
  return size;
}

// The lines that close a body: the end of one ("};"), the turn to an else branch, the end of an
// each loop. A line that opens a body ends in "{".
bool closesBody(std::string_view line) {
  return line == "};" || line == "} else {" || line.starts_with("} forEach (");
}
bool opensBody(std::string_view line) {
  return !line.empty() && line.back() == '{';
}

// `sqf` indented line by line, each line by its shape: the line as the translation of the marked
// tokens writes it, which `shapeOf(begin, end)` gives for the line from `begin` to `end`.
template <typename ShapeOf>
std::string indentLines(std::string_view sqf, ShapeOf shapeOf) {
  std::string indented;
  indented.reserve(sqf.size() + sqf.size() / 2);
  size_t depth = 0;
  for (size_t at = 0; at < sqf.size();) {
    size_t end = lineEnd(sqf, at);
    std::string_view line = sqf.substr(at, end - at);
    std::string_view shape = shapeOf(at, end);
    if (closesBody(shape) && depth > 0) --depth;
    // A block's lines after its first keep the indentation they were written with.
    if (!line.empty() && shape != kBlockNextLine) {
      indented.append(depth * kIndent.size(), kIndent[0]);
    }
    // The line with its line feed, if it has one, in one go.
    indented.append(sqf.data() + at, std::min(end + 1, sqf.size()) - at);
    if (opensBody(shape)) ++depth;
    at = end + 1;
  }
  return indented;
}

// Pairs each line of the text indented with the next line of `shapes`, the translation of the
// marked tokens.
auto pairedShapes(std::string_view sqf, std::string_view shapes) {
  return [sqf, shapes, shapeAt = size_t{0}](size_t at, size_t end) mutable {
    if (shapeAt >= shapes.size()) return sqf.substr(at, end - at);
    size_t shapeEnd = lineEnd(shapes, shapeAt);
    std::string_view shape = shapes.substr(shapeAt, shapeEnd - shapeAt);
    shapeAt = shapeEnd + 1;
    return shape;
  };
}

// Whether taking `block` out of `sqf` leaves the split into lines as it is: no backslash stands
// before it (a block starts a line), and scanned from inside a string or from outside one, it
// holds no line end and ends as it started, with no backslash pending. The bytes around it then
// split the same with it or without it.
bool leavesSplitAlone(std::string_view sqf, ShapeEdits::Range block) {
  if (block.begin > 0 && sqf[block.begin - 1] == '\\') return false;
  for (bool inString : {false, true}) {
    QuoteRule quotes;
    if (inString) quotes.take('"');
    for (size_t i = block.begin; i < block.end; ++i) {
      if (quotes.take(sqf[i]) == QuoteRole::Outside && sqf[i] == '\n') return false;
    }
    // A quote taken now opens or closes a string unless a backslash protects it.
    bool pending = QuoteRule(quotes).take('"') != QuoteRole::Quote;
    if (quotes.inString() != inString || pending) return false;
  }
  return true;
}

}  // namespace

std::string indentOutput(std::string_view sqf, const TokenList& tokens,
                         const TranslateOptions& options) {
  const std::string shapes = Parse(markedTokens(tokens, options), options);
  return indentLines(sqf, pairedShapes(sqf, shapes));
}

std::string indentOutput(std::string_view sqf, const TokenList& tokens,
                         const TranslateOptions& options, const ShapeEdits& edits) {
  // The marked translation is `sqf` with every block's text taken out (or, for a block over
  // several lines, put as its lines) and every naming brace renamed. Where every block leaves the
  // line split as it found it, the two split into the same lines, and a line's shape is the line
  // with the edits that fall in it made. Otherwise, which is rare, the marked tokens are
  // translated again to give the shapes.
  for (const ShapeEdits::Range& block : edits.blocks) {
    if (!leavesSplitAlone(sqf, block)) return indentOutput(sqf, tokens, options);
  }
  size_t nextBlock = 0;
  size_t nextBrace = 0;
  std::string shape;
  return indentLines(sqf, [&](size_t at, size_t end) {
    bool blockHere = nextBlock < edits.blocks.size() && edits.blocks[nextBlock].begin < end;
    bool braceHere = nextBrace < edits.namingBraces.size() && edits.namingBraces[nextBrace] < end;
    if (!blockHere && !braceHere) return sqf.substr(at, end - at);
    shape.clear();
    for (size_t i = at; i < end;) {
      if (nextBlock < edits.blocks.size() && edits.blocks[nextBlock].begin == i) {
        i = edits.blocks[nextBlock++].end;
      } else {
        if (nextBrace < edits.namingBraces.size() && edits.namingBraces[nextBrace] == i) {
          shape.append(kRenamedBrace);
          ++nextBrace;
        } else {
          shape.push_back(sqf[i]);
        }
        ++i;
      }
    }
    return std::string_view(shape);
  });
}

}  // namespace orv
