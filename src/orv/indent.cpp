#include "orv/indent.h"

#include <cstdint>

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
// begins outside a string, so each line's scan starts afresh.
size_t lineEnd(std::string_view text, size_t from) {
  QuoteRule quotes;
  for (size_t i = from; i < text.size(); ++i) {
    if (quotes.take(text[i]) == QuoteRole::Outside && text[i] == '\n') return i;
  }
  return text.size();
}

// The lines that close a body: the end of one ("};"), the turn to an else branch, the end of an
// each loop. A line that opens a body ends in "{".
bool closesBody(std::string_view line) {
  return line == "};" || line == "} else {" || line.starts_with("} forEach (");
}
bool opensBody(std::string_view line) {
  return !line.empty() && line.back() == '{';
}

}  // namespace

std::string indentOutput(std::string_view sqf, const TokenList& tokens,
                         const TranslateOptions& options) {
  const std::string shapes = Parse(markedTokens(tokens, options), options);
  std::string indented;
  indented.reserve(sqf.size() + sqf.size() / 2);
  size_t depth = 0;
  size_t shapeAt = 0;
  for (size_t at = 0; at < sqf.size();) {
    size_t end = lineEnd(sqf, at);
    std::string_view line = sqf.substr(at, end - at);
    std::string_view shape = line;
    if (shapeAt < shapes.size()) {
      size_t shapeEnd = lineEnd(shapes, shapeAt);
      shape = std::string_view(shapes).substr(shapeAt, shapeEnd - shapeAt);
      shapeAt = shapeEnd + 1;
    }
    if (closesBody(shape) && depth > 0) --depth;
    if (!line.empty() && shape != kBlockNextLine) {
      for (size_t level = 0; level < depth; ++level) indented.append(kIndent);
    }
    indented.append(line);
    if (end < sqf.size()) indented.push_back('\n');
    if (opensBody(shape)) ++depth;
    at = end + 1;
  }
  return indented;
}

}  // namespace orv
