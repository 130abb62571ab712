#include "orv/expressionWriter.h"

#include "orv/lexicalRules.h"

namespace orv {

namespace {

constexpr std::string_view kAnd = " && {";
constexpr std::string_view kOr = " || {";
constexpr std::string_view kCallTail = "] call ";

}  // namespace

int64_t bracketsAfterScan(std::string_view text, int64_t depth) {
  QuoteRule quotes;
  for (char c : text) {
    if (quotes.take(c) != QuoteRole::Outside) continue;
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
  }
  return depth;
}

void ExpressionWriter::start(const TokenList& tokens, int64_t first, std::string& sink,
                             std::vector<PendingCall>& calls) {
  tokens_ = &tokens;
  first_ = first;
  forms_ = false;
  sink_ = &sink;
  calls_ = &calls;
  firstCall_ = calls.size();
  groups_.clear();
  groups_.push_back({Kind::Top});
  openOperands_ = 0;
}

void ExpressionWriter::oneByte(int64_t index, std::string_view text) {
  {
    switch (text[0]) {
      case '(':
        openParen(index);
        return;
      case ')':
        closeParen();
        return;
      case ',':
        comma();
        return;
      case '&':
      case '|':
        if (pairOperator(index, text[0])) return;
        break;
      default:
        break;
    }
  }
  plain(text);
}

void ExpressionWriter::text(std::string_view text) {
  sink_->append(text);
}

// A "[" opens a level and a "]" closes one, outside string literals; a "]" with no "[" of its own
// here closes the operands of the level it stands in.
void ExpressionWriter::writeScanning(std::string_view text) {
  QuoteRule quotes;
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quotes.take(c) != QuoteRole::Outside) continue;
    if (c == '[') {
      groups_.push_back({Kind::Square});
    } else if (c == ']') {
      sink_->append(text.substr(from, i - from));
      from = i;
      closeOperands(groups_.back());
      if (groups_.back().kind == Kind::Square) groups_.pop_back();
    }
  }
  sink_->append(text.substr(from));
}

void ExpressionWriter::closeOperands(Group& group) {
  if (group.andOpen) {
    sink_->push_back('}');
    group.andOpen = false;
    --openOperands_;
  }
  if (group.orOpen) {
    sink_->push_back('}');
    group.orOpen = false;
    --openOperands_;
  }
}

bool ExpressionWriter::pairOperator(int64_t index, char c) {
  // The second of two `&` (or `|`) tokens in a row, with nothing written between them.
  std::string& sink = *sink_;
  std::string_view before = this->before(index);
  if (before.size() != 1 || before[0] != c || sink.empty() || sink.back() != c) return false;
  sink.pop_back();
  Group& group = groups_.back();
  if (group.andOpen) {
    sink.push_back('}');
    --openOperands_;
  }
  if (c == '&') {
    sink.append(kAnd);
    group.andOpen = true;
    ++openOperands_;
  } else {
    if (group.orOpen) {
      sink.push_back('}');
      --openOperands_;
    }
    group.andOpen = false;
    sink.append(kOr);
    group.orOpen = true;
    ++openOperands_;
  }
  return true;
}

void ExpressionWriter::openParen(int64_t index) {
  std::string& sink = *sink_;
  Group group{Kind::Paren};
  // The name at the end of the token before, unless that is a `$` form's name. The token before
  // was written right before this one (a form's name is followed by its own "(", which is no token
  // here), and what the writer puts in a token's text ("}" before a "]") stands before its name.
  std::string_view before = this->before(index);
  size_t nameSize = before.empty() || isDelimiter(static_cast<unsigned char>(before.back()))
                        ? 0
                        : endingName(before);
  std::string_view name = before.substr(before.size() - nameSize);
  if (nameSize > 0 && forms_ && this->before(index - 1) == "$") nameSize = 0;
  if (nameSize > 0) {
    sink.resize(sink.size() - nameSize);
    if (isFunction(name)) {
      group.call = Call::Known;
      group.open = sink.size();
      group.name = name;
      sink.append("([");
    } else {
      group.call = Call::Pending;
      group.pending = calls_->size();
      calls_->push_back({sink.size(), kOpenCall, static_cast<uint32_t>(names_->size()),
                         static_cast<uint32_t>(nameSize)});
      names_->append(name);
      sink.push_back('(');
    }
  } else {
    sink.push_back('(');
  }
  if (group.call != Call::None && sites_ != nullptr) {
    group.site = sites_->size();
    group.args = sink.size();
    sites_->push_back({index - 1, 0});
  }
  groups_.push_back(group);
}

void ExpressionWriter::closeParen() {
  std::string& sink = *sink_;
  // The innermost "(" closes, and every "[" opened inside it with it.
  size_t paren = groups_.size();
  while (paren > 1 && groups_[paren - 1].kind == Kind::Square) --paren;
  if (paren > 1 && groups_[paren - 1].kind == Kind::Paren) {
    while (groups_.size() >= paren) {
      closeOperands(groups_.back());
      if (groups_.size() == paren) break;
      groups_.pop_back();
    }
    Group group = groups_.back();
    groups_.pop_back();
    if (group.call != Call::None && sites_ != nullptr) {
      (*sites_)[group.site].arguments = sink.size() > group.args ? group.commas + 1 : 0;
    }
    if (group.call == Call::Known) {
      sink.append(kCallTail);
      sink.append(group.name);
    } else if (group.call == Call::Pending) {
      (*calls_)[group.pending].close = sink.size();
    }
  }
  sink.push_back(')');
}

void ExpressionWriter::comma() {
  closeOperands(groups_.back());
  if (sites_ != nullptr && groups_.back().squares == 0) ++groups_.back().commas;
  sink_->append(", ");
}

void ExpressionWriter::openList() {
  groups_.push_back({Kind::List});
}

void ExpressionWriter::closeList() {
  while (groups_.size() > 1) {
    Group group = groups_.back();
    closeOperands(groups_.back());
    groups_.pop_back();
    if (group.kind == Kind::List) break;
  }
}

void ExpressionWriter::finish() {
  if (groups_.size() == 1 && openOperands_ == 0) {
    groups_.clear();
    return;
  }
  std::string& sink = *sink_;
  while (!groups_.empty()) {
    closeOperands(groups_.back());
    Group group = groups_.back();
    groups_.pop_back();
    if (group.call != Call::Known) continue;
    // A call whose ")" never came is no call: its name goes back in front of its "(".
    std::string restored(group.name);
    restored.push_back('(');
    sink.replace(group.open, 2, restored);
    size_t moved = restored.size() - 2;
    for (size_t k = firstCall_; k < calls_->size(); ++k) {
      PendingCall& call = (*calls_)[k];
      if (call.open <= group.open) continue;
      call.open += moved;
      if (call.close != kOpenCall) call.close += moved;
    }
  }
}

}  // namespace orv
