/*
 * Turns the compiler's tokens into the protocol's flat array of integers. A first pass feeds the
 * tokens to the inline block rule and notes markers and block text; a second classifies each
 * token, or the pieces inside it, and hands byte ranges to the Encoder. The Encoder writes each
 * position relative to the one before, so ranges must arrive in text order.
 */
#include "lsp/semanticTokens.h"

#include <limits>

#include "lsp/symbols.h"
#include "orv/lexicalRules.h"

namespace orv::lsp {

namespace {

// The order is part of the answer: a type is sent as its index in the legend's tokenTypes, so both
// lists change together. kNone has no entry there and must not reach the encoder.
enum Type { kKeyword, kFunction, kParameter, kVariable, kString, kNumber, kOperator, kNone };
// Modifiers are bits, not indexes: bit 0 stands for the legend's first modifier, bit 1 for its
// second.
constexpr unsigned kDeclaration = 1;
constexpr unsigned kDefaultLibrary = 2;

bool isOperatorText(std::string_view text) {
  return !text.empty() && text.find_first_not_of("+-*/%^<>=!&|#") == std::string_view::npos;
}

bool isExactKeyword(std::string_view text) {
  for (std::string_view keyword : keywords()) {
    if (text == keyword) return true;
  }
  return false;
}

class Encoder {
 public:
  explicit Encoder(const ParsedSource& source) : lines_(source.lines) {}

  // One piece, split at line ends: the protocol's tokens lie on one line each.
  void add(size_t begin, size_t end, Type type, unsigned modifiers) {
    Position start = lines_.positionOf(begin);
    Position stop = lines_.positionOf(end);
    while (start.line < stop.line) {
      size_t lineEnd = lines_.offsetOf({start.line, std::numeric_limits<size_t>::max()});
      push(start, lines_.positionOf(lineEnd).character - start.character, type, modifiers);
      start = {start.line + 1, 0};
    }
    push(start, stop.character - start.character, type, modifiers);
  }

  Json finish() { return {{"data", std::move(data_)}}; }

 private:
  void push(Position at, size_t length, Type type, unsigned modifiers) {
    // An empty part, such as a blank line inside a string, is dropped and leaves the reference
    // position where it was.
    if (length == 0) return;
    size_t lineDelta = at.line - line_;
    size_t startDelta = lineDelta == 0 ? at.character - character_ : at.character;
    data_.push_back(lineDelta);
    data_.push_back(startDelta);
    data_.push_back(length);
    data_.push_back(static_cast<int>(type));
    data_.push_back(modifiers);
    line_ = at.line;
    character_ = at.character;
  }

  const LineIndex& lines_;
  Json data_ = Json::array();
  size_t line_ = 0;
  size_t character_ = 0;
};

}  // namespace

Json semanticTokensLegend() {
  return {{"tokenTypes",
           {"keyword", "function", "parameter", "variable", "string", "number", "operator"}},
          {"tokenModifiers", {"declaration", "defaultLibrary"}}};
}

Json semanticTokens(const Document& document, Mode mode, size_t begin, size_t end) {
  const ParsedSource& source = document.parsed(mode);
  const SourceTokens& tokens = source.tokens;
  const std::string& text = *source.text;
  size_t count = tokens.size();
  // Which tokens the inline blocks' rule takes as markers and as text.
  std::vector<char> role(count, 0);  // 'o' opening sqf, 'c' closing sqf, 't' text of a block
  orv::SqfBlockRule blocks;
  for (size_t i = 0; i < count; ++i) {
    bool inside = blocks.inBlock();
    blocks.take(tokens.text(i));
    if (inside) {
      role[i] = blocks.inBlock() ? 't' : 'c';
    } else if (blocks.inBlock() && i > 0) {
      // The rule enters a block on the token after the marker, so the mark goes one token back.
      role[i - 1] = 'o';
    }
  }
  Encoder encoder(source);
  for (size_t i = 0; i < count; ++i) {
    if (tokens.end(i) <= begin || tokens.begin(i) >= end || role[i] == 't') continue;
    std::string_view token = tokens.text(i);
    if (role[i] == 'o' || role[i] == 'c' || (token != "sqf" && isExactKeyword(token)) ||
        (token == "else" && i > 0 && tokens.text(i - 1) == "}")) {
      encoder.add(tokens.begin(i), tokens.end(i), kKeyword, 0);
      continue;
    }
    if (token.size() == 1 && orv::isDelimiter(static_cast<unsigned char>(token[0]))) {
      if (isOperatorText(token)) encoder.add(tokens.begin(i), tokens.end(i), kOperator, 0);
      continue;
    }
    const Statement* function = functionAround(source, i);
    bool command = i > 0 && tokens.text(i - 1) == "$";
    bool called = i + 1 < count && tokens.text(i + 1) == "(";
    bool definedName = function && function->name == i;
    std::vector<orv::TokenPiece> pieces = tokens.pieces(text, i);
    for (size_t p = 0; p < pieces.size(); ++p) {
      const orv::TokenPiece& piece = pieces[p];
      Type type = kNone;
      unsigned modifiers = 0;
      switch (piece.kind) {
        case orv::TokenPiece::Kind::String:
          type = kString;
          break;
        case orv::TokenPiece::Kind::Number:
          type = kNumber;
          break;
        case orv::TokenPiece::Kind::Other:
          type = isOperatorText(piece.text) ? kOperator : kNone;
          break;
        case orv::TokenPiece::Kind::Name: {
          // Only the last piece touches the parenthesis: in `_n+foo(` the name `foo` is a function
          // and `_n` is not.
          bool last = p + 1 == pieces.size();
          if (definedName) {
            type = kFunction;
            modifiers = kDeclaration;
          } else if (command) {
            type = kFunction;
            modifiers = kDefaultLibrary;
          } else if (called && last) {
            type = kFunction;
          } else {
            type = kVariable;
            if (function) {
              // The search goes on after a match: when two parameters share a name, a later entry
              // may be the one that is this very token, and so a declaration.
              for (size_t parameter : function->parameters) {
                if (!sameName(nameOf(source, parameter), piece.text)) continue;
                type = kParameter;
                if (parameter == i) modifiers = kDeclaration;
              }
            }
          }
          break;
        }
      }
      if (type != kNone) encoder.add(piece.begin, piece.end, type, modifiers);
    }
  }
  return encoder.finish();
}

}  // namespace orv::lsp
