// Which name stands at a place of a source, and everywhere else the compiler reads that same
// name: a parameter or a `_` variable within its function (or the top level outside any), any
// other name, a function's among them, in every file. A name inside a token counts (`_n` in
// `_n+1`); strings and comments hold none.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lsp/documents.h"

namespace orv::lsp {

struct NameAt {
  size_t token = 0;
  orv::TokenPiece piece;
};

// The name at `offset`, or the one that ends just before it; none on a keyword, a string, a
// number, an SQF command after '$', a comment or between tokens.
std::optional<NameAt> nameAt(const ParsedSource& source, size_t offset);

// Names compare as SQF compares them: letters A to Z without regard to case.
bool sameName(std::string_view a, std::string_view b);

struct Symbol {
  std::string name;
  bool local = false;  // read only within one function
  // A local name's scope: tokens [first, last), less the functions defined inside it.
  size_t first = 0;
  size_t last = 0;
  std::vector<std::pair<size_t, size_t>> excluded;
};

Symbol symbolOf(const ParsedSource& source, const NameAt& name);
// `name` as a local of the function around token `token` (the top level outside any).
Symbol localSymbol(const ParsedSource& source, size_t token, std::string name);

struct Occurrence {
  size_t begin = 0;  // source bytes of the name
  size_t end = 0;
  size_t token = 0;
  bool declaration = false;  // after `func`, or a parameter
  bool written = false;      // declared, assigned, or introduced by `var`
};

// Every place `source` reads `symbol`, in order.
std::vector<Occurrence> occurrences(const ParsedSource& source, const Symbol& symbol);

// The places of a few names in a source, found in one pass over its tokens: for the fixes of
// many warnings at once.
class NameTable {
 public:
  NameTable(const ParsedSource& source, const std::vector<std::string>& names);
  // As occurrences(source, symbol), for a symbol whose name is one of the table's.
  std::vector<Occurrence> occurrences(const Symbol& symbol) const;

 private:
  std::map<std::string, std::vector<Occurrence>> byName_;  // by the name in small letters
};

// The innermost `func` statement whose tokens hold `token`, or null.
const Statement* functionAround(const ParsedSource& source, size_t token);

// The first name in token `token`; empty for none.
std::string nameOf(const ParsedSource& source, size_t token);

// The token that holds the byte at `offset`, or kNoToken.
size_t tokenAt(const SourceTokens& tokens, size_t offset);

}  // namespace orv::lsp
