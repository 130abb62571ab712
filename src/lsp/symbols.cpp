/*
 * Turns a byte offset into a name, the name into a symbol with a scope, and the symbol into the
 * places that read it. nameAt finds the name, symbolOf chooses between local and global from the
 * statement tree, and occurrences walks the tokens in scope. NameTable makes that walk once for
 * several names and applies the scope at lookup; both go through namesIn and inScope, so they
 * judge a place alike. Scopes are half-open token ranges, and the binary searches here rely on
 * statements, tokens and excluded ranges being in source order.
 */
#include "lsp/symbols.h"

#include <algorithm>

namespace orv::lsp {

namespace {

// Compares exactly, unlike sameName, so a keyword in other casing passes as a name.
bool isKeywordText(std::string_view text) {
  if (text == "else") return true;
  for (std::string_view keyword : keywords()) {
    if (text == keyword) return true;
  }
  return false;
}

// The innermost `func` statement whose tokens hold `token`, or null.
const Statement* functionAround(const std::vector<Statement>& statements, size_t token) {
  // The statements of a list follow each other: the one that may hold the token is the last
  // that starts at it or before.
  auto after = std::partition_point(statements.begin(), statements.end(),
                                    [&](const Statement& s) { return s.first <= token; });
  if (after == statements.begin()) return nullptr;
  const Statement& statement = *(after - 1);
  // `last` is exclusive: a token in a gap between two statements belongs to neither.
  if (token >= statement.last) return nullptr;
  // The children are asked first, so the innermost function wins; this statement answers only when
  // none of them does.
  if (const Statement* inner = functionAround(statement.children, token)) return inner;
  return statement.kind == StatementKind::Func ? &statement : nullptr;
}

// The functions defined among `statements`, not those inside them.
void outermostFunctions(const std::vector<Statement>& statements,
                        std::vector<std::pair<size_t, size_t>>& into) {
  for (const Statement& statement : statements) {
    if (statement.kind == StatementKind::Func) {
      // The range covers all that is nested in the function, so its children need no visit. Ranges
      // are added in source order, which inScope's search needs.
      into.emplace_back(statement.first, statement.last);
    } else {
      outermostFunctions(statement.children, into);
    }
  }
}

// Collects the name and parameter tokens of functions at every depth; a `func` without a name adds
// only its parameters.
void declarations(const std::vector<Statement>& statements, std::vector<size_t>& into) {
  for (const Statement& statement : statements) {
    if (statement.kind == StatementKind::Func) {
      if (statement.name != kNoToken) into.push_back(statement.name);
      into.insert(into.end(), statement.parameters.begin(), statement.parameters.end());
    }
    declarations(statement.children, into);
  }
}

// Whether `text` holds `name`, letters A to Z in either case.
bool holdsFolded(std::string_view text, std::string_view name) {
  return std::search(text.begin(), text.end(), name.begin(), name.end(), [](char x, char y) {
           return sameName({&x, 1}, {&y, 1});
         }) != text.end();
}

}  // namespace

const Statement* functionAround(const ParsedSource& source, size_t token) {
  return functionAround(source.statements, token);
}

std::string nameOf(const ParsedSource& source, size_t token) {
  for (const orv::TokenPiece& piece : source.tokens.pieces(*source.text, token)) {
    if (piece.kind == orv::TokenPiece::Kind::Name) return piece.text;
  }
  return {};
}

// The search leaves `low` as the count of tokens that begin at or before `offset`, so the
// candidate is low - 1. With tokens [0, 3) and [4, 6), offset 4 gives low 2 and token 1, while
// offset 3 gives low 1 but lies past that token's end, hence kNoToken.
size_t tokenAt(const SourceTokens& tokens, size_t offset) {
  size_t low = 0;
  size_t high = tokens.size();
  while (low < high) {  // the first token that begins past `offset`
    size_t middle = low + (high - low) / 2;
    if (tokens.begin(middle) <= offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0) return kNoToken;
  return offset < tokens.end(low - 1) ? low - 1 : kNoToken;
}

// Names of different length are unequal, and bytes outside A to Z must match exactly, so accented
// letters keep their case.
bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return fold(x) == fold(y);
  });
}

std::optional<NameAt> nameAt(const ParsedSource& source, size_t offset) {
  // The second try, one byte back, serves a cursor that stands right after a name. At offset 0 it
  // merely repeats the first.
  for (size_t at : {offset, offset > 0 ? offset - 1 : offset}) {
    size_t token = tokenAt(source.tokens, at);
    if (token == kNoToken) continue;
    if (token > 0 && source.tokens.text(token - 1) == "$") return std::nullopt;
    for (orv::TokenPiece& piece : source.tokens.pieces(*source.text, token)) {
      if (at < piece.begin || at >= piece.end) continue;
      // Leaves only the loop over the pieces, so the byte before still gets its try: in `_n+1`
      // with the cursor on the '+', offset 2 gives no name and offset 1 gives `_n`.
      if (piece.kind != orv::TokenPiece::Kind::Name || isKeywordText(piece.text)) break;
      return NameAt{token, std::move(piece)};
    }
  }
  return std::nullopt;
}

Symbol localSymbol(const ParsedSource& source, size_t token, std::string name) {
  Symbol symbol;
  symbol.name = std::move(name);
  symbol.local = true;
  const Statement* function = functionAround(source.statements, token);
  symbol.first = function ? function->first : 0;
  symbol.last = function ? function->last : source.tokens.size();
  // Takes the function's children, not the function itself, which would otherwise exclude its own
  // scope. At the top level each outermost function is cut out.
  outermostFunctions(function ? function->children : source.statements, symbol.excluded);
  return symbol;
}

Symbol symbolOf(const ParsedSource& source, const NameAt& name) {
  const Statement* function = functionAround(source.statements, name.token);
  // A function's own name is a global, whatever it is called.
  bool ownName = function && name.token == function->name;
  bool parameter = false;
  // Only the innermost function's parameters count. A parameter of an enclosing function is not
  // local here, which agrees with localSymbol cutting nested functions out of a scope.
  if (function && !ownName) {
    for (size_t token : function->parameters) {
      parameter = parameter || sameName(nameOf(source, token), name.piece.text);
    }
  }
  if (!ownName && (parameter || name.piece.text.starts_with('_'))) {
    return localSymbol(source, name.token, name.piece.text);
  }
  // A global keeps the default empty range; inScope and occurrences test `local` before they look
  // at it.
  Symbol symbol;
  symbol.name = name.piece.text;
  return symbol;
}

namespace {

// Must fold as sameName does, or NameTable's lookups would disagree with occurrences.
std::string folded(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// The names in token `token` for which `wanted` holds, as occurrences.
template <typename Wanted, typename Take>
void namesIn(const ParsedSource& source, size_t token, const std::vector<size_t>& declared,
             Wanted&& wanted, Take&& take) {
  if (token > 0 && source.tokens.text(token - 1) == "$") return;
  for (const orv::TokenPiece& piece : source.tokens.pieces(*source.text, token)) {
    if (piece.kind != orv::TokenPiece::Kind::Name || !wanted(piece.text)) continue;
    Occurrence occurrence{piece.begin, piece.end, token, false, false};
    occurrence.declaration = std::binary_search(declared.begin(), declared.end(), token);
    occurrence.written =
        occurrence.declaration ||
        (token + 1 < source.tokens.size() && source.tokens.text(token + 1) == "=") ||
        (token > 0 && source.tokens.text(token - 1) == "var");
    take(piece.text, occurrence);
  }
}

std::vector<size_t> declaredTokens(const ParsedSource& source) {
  std::vector<size_t> declared;
  declarations(source.statements, declared);
  // declarations adds a function's name and parameters as it meets them; sorting guarantees the
  // order that binary_search in namesIn requires.
  std::sort(declared.begin(), declared.end());
  return declared;
}

// Whether a local symbol's scope holds token `token`.
bool inScope(const Symbol& symbol, size_t token) {
  if (!symbol.local) return true;
  if (token < symbol.first || token >= symbol.last) return false;
  // Finds the last excluded range that starts at or before the token. With [4, 9) excluded, token
  // 6 is out of scope and token 9 is in again.
  auto after = std::partition_point(symbol.excluded.begin(), symbol.excluded.end(),
                                    [&](const auto& range) { return range.first <= token; });
  return after == symbol.excluded.begin() || token >= (after - 1)->second;
}

}  // namespace

std::vector<Occurrence> occurrences(const ParsedSource& source, const Symbol& symbol) {
  std::vector<Occurrence> found;
  // A quick look for the name's bytes first: most files of a workspace never mention it.
  if (!holdsFolded(*source.text, symbol.name)) return found;
  std::vector<size_t> declared = declaredTokens(source);
  // The token text holds an ASCII name's bytes as the source does, less dropped whitespace.
  bool asciiName = std::all_of(symbol.name.begin(), symbol.name.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  size_t first = symbol.local ? symbol.first : 0;
  size_t last = symbol.local ? symbol.last : source.tokens.size();
  for (size_t token = first; token < last; ++token) {
    // Most tokens do not hold the name at all; only those that may are taken apart.
    if (asciiName && !holdsFolded(source.tokens.text(token), symbol.name)) continue;
    if (!inScope(symbol, token)) continue;
    namesIn(
        source, token, declared, [&](std::string_view name) { return sameName(name, symbol.name); },
        [&](std::string_view, const Occurrence& occurrence) { found.push_back(occurrence); });
  }
  return found;
}

NameTable::NameTable(const ParsedSource& source, const std::vector<std::string>& names) {
  // Creates an empty entry for each name; the pass below keeps only names that have one. Names
  // differing only in case share an entry.
  for (const std::string& name : names) byName_[folded(name)];
  std::vector<size_t> declared = declaredTokens(source);
  for (size_t token = 0; token < source.tokens.size(); ++token) {
    namesIn(
        source, token, declared,
        [&](std::string_view name) { return byName_.contains(folded(name)); },
        [&](std::string_view name, const Occurrence& occurrence) {
          byName_[folded(name)].push_back(occurrence);
        });
  }
}

// An entry mixes all scopes: `_x` of two functions shares one list, and inScope picks out the
// symbol's own places, still in source order.
std::vector<Occurrence> NameTable::occurrences(const Symbol& symbol) const {
  std::vector<Occurrence> found;
  auto places = byName_.find(folded(symbol.name));
  if (places == byName_.end()) return found;
  for (const Occurrence& occurrence : places->second) {
    if (inScope(symbol, occurrence.token)) found.push_back(occurrence);
  }
  return found;
}

}  // namespace orv::lsp
