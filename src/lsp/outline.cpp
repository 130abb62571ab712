#include "lsp/outline.h"

#include <cstdint>
#include <string_view>

#include "orv/lexicalRules.h"

namespace orv::lsp {

namespace {

constexpr size_t kDeepestBody = 1000;

class OutlineReader {
 public:
  OutlineReader(const SourceTokens& tokens, Mode mode)
      : tokens_(tokens), size_(tokens.size()), engine_(mode == Mode::Engine) {}

  std::vector<Statement> topLevel() {
    std::vector<Statement> statements;
    while (i_ < size_) {
      block(statements, 0);
      if (i_ < size_) ++i_;  // a closing token that nothing opened
    }
    return statements;
  }

 private:
  bool at(std::string_view text) const { return i_ < size_ && tokens_.text(i_) == text; }
  bool atClosing() const { return at("}") || at("case") || at("default"); }
  // Whether the current token is one that stops an expression.
  bool atStop() const { return at(",") || at(":") || at(";") || at("{") || at("}"); }
  void take(std::string_view text) {
    if (at(text)) ++i_;
  }

  // Statements up to the end of the tokens or a closing token.
  void block(std::vector<Statement>& into, size_t depth) {
    while (i_ < size_ && !atClosing()) into.push_back(statement(depth));
  }

  static StatementKind kindOf(std::string_view text) {
    if (text == "var") return StatementKind::Var;
    if (text == "if") return StatementKind::If;
    if (text == "while") return StatementKind::While;
    if (text == "switch") return StatementKind::Switch;
    if (text == "for") return StatementKind::For;
    if (text == "each") return StatementKind::Each;
    if (text == "func") return StatementKind::Func;
    if (text == "return") return StatementKind::Return;
    if (text == "sqf") return StatementKind::Sqf;
    return StatementKind::Other;
  }

  Statement statement(size_t depth) {
    Statement statement;
    statement.first = i_;
    statement.kind = kindOf(tokens_.text(i_));
    std::string_view leading = tokens_.text(i_);
    ++i_;
    switch (statement.kind) {
      case StatementKind::Var:
        statement.name = name();
        if (at("=")) {
          ++i_;
          expression();
        }
        take(";");
        break;
      case StatementKind::If:
        expression();
        body(statement, depth);
        if (at("else")) {
          ++i_;
          body(statement, depth);
        }
        break;
      case StatementKind::While:
      case StatementKind::Each:
        expression();
        body(statement, depth);
        break;
      case StatementKind::For:
        take("var");
        for (int part = 0; part < 3; ++part) {
          expression();
          take(";");
        }
        body(statement, depth);
        break;
      case StatementKind::Switch:
        expression();
        switchBody(statement, depth);
        break;
      case StatementKind::Func:
        statement.name = name();
        if (at("(")) {
          ++i_;
          parameters(statement);
        }
        body(statement, depth);
        break;
      case StatementKind::Return:
        expression();
        take(";");
        break;
      case StatementKind::Sqf:
        take(":");
        while (i_ < size_ && !at("sqf")) ++i_;
        take("sqf");
        break;
      case StatementKind::Other:
        if (at("=")) {
          ++i_;
          if (engine_) {
            if (i_ < size_) ++i_;  // the value's first token, whatever it is
            expression();
          } else if (i_ < size_ && !atStop()) {
            ++i_;  // the value, one token
          }
        } else {
          if (leading == "$" && i_ < size_ && !atStop()) ++i_;  // the command's name
          arguments();
          if (leading == "$") arguments();
        }
        take(";");
        break;
    }
    statement.last = i_;
    return statement;
  }

  // The name after `var` or `func`, unless a delimiter stands there instead.
  size_t name() {
    if (i_ >= size_ || atStop() || at("(") || at(")") || at("=")) return kNoToken;
    return i_++;
  }

  // A body in braces, one level deeper than `depth`; its statements go to `owner`.
  void body(Statement& owner, size_t depth) {
    if (!at("{")) return;
    ++i_;
    if (depth + 1 > kDeepestBody) {
      skipBody();
      return;
    }
    block(owner.children, depth + 1);
    take("}");
  }

  void switchBody(Statement& owner, size_t depth) {
    if (!at("{")) return;
    ++i_;
    if (depth + 1 > kDeepestBody) {
      skipBody();
      return;
    }
    for (;;) {
      if (at("case")) {
        ++i_;
        expression();
        take(":");
      } else if (at("default")) {
        ++i_;
        take(":");
      } else {
        break;
      }
      block(owner.children, depth + 1);
    }
    take("}");
  }

  // Past the closing brace of a body whose opening brace has been taken.
  void skipBody() {
    for (size_t open = 1; i_ < size_; ++i_) {
      if (at("{")) ++open;
      if (at("}") && --open == 0) {
        ++i_;
        return;
      }
    }
  }

  void parameters(Statement& owner) {
    while (i_ < size_ && !at(")") && !at("{") && !at("}") && !at(";")) {
      if (!at(",")) owner.parameters.push_back(i_);
      ++i_;
    }
    take(")");
  }

  // A parenthesised argument list, if one stands here.
  void arguments() {
    if (!at("(")) return;
    ++i_;
    for (;;) {
      expression();
      if (at(",")) {
        ++i_;
        continue;
      }
      take(")");
      return;
    }
  }

  // The tokens up to a stop token or a ')' that closes no '(' of the expression. Engine mode reads
  // a ',' inside the expression's '(' or '[' as part of it.
  void expression() {
    int64_t squares = 0;
    for (size_t open = 0; i_ < size_; ++i_) {
      if (at(",") && engine_ && (open > 0 || squares > 0)) continue;
      if (atStop()) return;
      if (at("(")) ++open;
      if (at(")")) {
        if (open == 0) return;
        --open;
      }
      if (engine_) squares = squaresAfter(tokens_.text(i_), squares);
    }
  }

  // The "[" still open after `text`, outside its string literals.
  static int64_t squaresAfter(std::string_view text, int64_t squares) {
    QuoteRule quotes;
    for (char c : text) {
      if (quotes.take(c) != QuoteRole::Outside) continue;
      if (c == '[') ++squares;
      if (c == ']' && squares > 0) --squares;
    }
    return squares;
  }

  const SourceTokens& tokens_;
  size_t size_;
  bool engine_;
  size_t i_ = 0;
};

}  // namespace

std::vector<Statement> outline(const SourceTokens& tokens, Mode mode) {
  return OutlineReader(tokens, mode).topLevel();
}

}  // namespace orv::lsp
