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

bool stopsExpression(std::string_view token) {
  return token.size() == 1 && endsExpression(token[0]);
}

// The token list as the translator will see it, with the text of every `sqf:` block emptied and
// every "}" that names a variable renamed. Translated, it writes the same lines in the same order,
// but a block's line is empty and the lines left are told apart by their text alone.
//
// A block starts where "sqf" ":" stands at the start of a statement and runs to the next "sqf".
// In a list that translates, "sqf" ":" stands anywhere else only at the end of a case label,
// which runs, as every expression does, to the next "," ":" ";" "{" "}" or to a ")" that closes
// no "(" of its own; and a "}" straight after "var" can only be that variable's name.
TokenList markedTokens(const TokenList& tokens) {
  enum class State { Statements, SqfBlock, CaseLabel };
  State state = State::Statements;
  int64_t brackets = 0;
  TokenList marked;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string_view token = tokens[i].token;
    if (state == State::SqfBlock) {
      if (token == "sqf") state = State::Statements;
      marked.append(token == "sqf" ? token : std::string_view());
      continue;
    }
    if (state == State::CaseLabel) {
      if (!stopsExpression(token) && !(brackets == 0 && token == ")")) {
        if (token == "(") {
          ++brackets;
        } else if (token == ")") {
          --brackets;
        }
        marked.append(token);
        continue;
      }
      state = State::Statements;
    }
    if (token == "sqf" && i + 1 < tokens.size() && tokens[i + 1].token == ":") {
      marked.append(token);
      marked.append(":");
      ++i;
      state = State::SqfBlock;
    } else if (token == "case") {
      marked.append(token);
      state = State::CaseLabel;
      brackets = 0;
    } else if (token == "}" && i > 0 && tokens[i - 1].token == "var") {
      marked.append(kRenamedBrace);
    } else {
      marked.append(token);
    }
  }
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
    if (!line.empty()) indented.append(depth * kIndent.size(), kIndent[0]);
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

// `sqf` with the edits made: the text of every block taken out, every naming brace renamed.
std::string withEdits(std::string_view sqf, const ShapeEdits& edits) {
  std::string shapes;
  shapes.reserve(sqf.size());
  size_t from = 0;
  size_t nextBrace = 0;
  auto copyUpTo = [&](size_t to) {
    for (; nextBrace < edits.namingBraces.size() && edits.namingBraces[nextBrace] < to;
         ++nextBrace) {
      size_t brace = edits.namingBraces[nextBrace];
      shapes.append(sqf.substr(from, brace - from)).append(kRenamedBrace);
      from = brace + 1;
    }
    shapes.append(sqf.substr(from, to - from));
  };
  for (const ShapeEdits::Range& block : edits.blocks) {
    copyUpTo(block.begin);
    from = block.end;
  }
  copyUpTo(sqf.size());
  return shapes;
}

}  // namespace

std::string indentOutput(std::string_view sqf, const TokenList& tokens,
                         const TranslateOptions& options) {
  const std::string shapes = Parse(markedTokens(tokens), options);
  return indentLines(sqf, pairedShapes(sqf, shapes));
}

std::string indentOutput(std::string_view sqf, const TokenList&, const TranslateOptions&,
                         const ShapeEdits& edits) {
  // The marked translation is `sqf` with every block's text taken out and every naming brace
  // renamed. Where every block leaves the line split as it found it, the two split into the same
  // lines, and a line's shape is the line with the edits that fall in it made. Otherwise the
  // edited text is made whole and split on its own.
  for (const ShapeEdits::Range& block : edits.blocks) {
    if (!leavesSplitAlone(sqf, block)) {
      const std::string shapes = withEdits(sqf, edits);
      return indentLines(sqf, pairedShapes(sqf, shapes));
    }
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
