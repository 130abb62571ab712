// The statements of a source and what each spans, read from its tokens along the translator's
// grammar. The translator keeps no positions, so the editor features find statements here. A source
// that does not translate still gets an outline: an unexpected token ends the construct it is in.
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

// The top-level statements. A body nested more than a thousand deep is passed over whole, without
// statements of its own: reading it would cost stack for no use an editor has.
std::vector<Statement> outline(const SourceTokens& tokens);

}  // namespace orv::lsp
