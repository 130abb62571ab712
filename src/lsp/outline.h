// The statements of a source and their token ranges, parsed from its tokens by the translator's
// grammar. The translator keeps no positions, so the editor features find statements here. A
// source that fails to translate still gets an outline: an unexpected token ends its construct.
#pragma once

#include <cstddef>
#include <vector>

#include "lsp/analysis.h"

namespace orv::lsp {

inline constexpr size_t kNoToken = static_cast<size_t>(-1);

enum class StatementKind {
  Var,
  If,
  While,
  Switch,
  For,
  Each,
  Func,
  Return,
  Sqf,
  Other,  // an assignment, a call or a `$command` call
};

struct Statement {
  StatementKind kind = StatementKind::Other;
  size_t first = 0;                 // its first token
  size_t last = 0;                  // one past its last token
  size_t name = kNoToken;           // the name a `func` or a `var` introduces
  std::vector<size_t> parameters;   // the parameters of a `func`
  std::vector<Statement> children;  // the statements of its bodies, in order
};

// The top-level statements, read as a translation in `mode` reads them. A body nested over a
// thousand deep is skipped whole: parsing it would cost stack for nothing an editor uses.
std::vector<Statement> outline(const SourceTokens& tokens, Mode mode = Mode::Literal);

}  // namespace orv::lsp
