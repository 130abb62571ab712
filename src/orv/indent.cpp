#include "orv/indent.h"

#include <cstdint>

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
  const std::string shapes = Parse(markedTokens(tokens), options);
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
    if (!line.empty()) {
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
