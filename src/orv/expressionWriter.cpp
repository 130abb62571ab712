#include "orv/expressionWriter.h"

#include "orv/lexicalRules.h"

namespace orv {

namespace {

constexpr std::string_view kAnd = " && {";
constexpr std::string_view kOr = " || {";
constexpr std::string_view kCallTail = "] call ";

}  // namespace

int64_t bracketsAfter(std::string_view text, int64_t depth) {
  if (text.find_first_of("[]") == std::string_view::npos) return depth;
  QuoteRule quotes;
  for (char c : text) {
    if (quotes.take(c) != QuoteRole::Outside) continue;
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
  }
  return depth;
}

void ExpressionWriter::start(std::string& sink, std::vector<PendingCall>& calls) {
  sink_ = &sink;
  calls_ = &calls;
  firstCall_ = calls.size();
  groups_.clear();
  groups_.push_back({Kind::Top});
  openOperands_ = 0;
  lastIndex_ = -2;
  lastDollar_ = -2;
}

void ExpressionWriter::token(int64_t index, std::string_view text) {
  if (text.size() == 1) {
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
      case '$':
        lastDollar_ = index;
        break;
      default:
        break;
    }
  }
  plain(index, text);
}

void ExpressionWriter::text(std::string_view text) {
  sink_->append(text);
  lastIndex_ = -2;
}

void ExpressionWriter::plain(int64_t index, std::string_view text) {
  if (openOperands_ > 0) {
    writeScanning(text);
  } else {
    sink_->append(text);
  }
  lastIndex_ = index;
  lastEnd_ = sink_->size();
  lastText_ = text;
}

// A "[" opens a level and a "]" closes one, outside string literals; a "]" with no "[" of its own
// here closes the operands of the level it stands in.
void ExpressionWriter::writeScanning(std::string_view text) {
  if (text.find_first_of("[]") == std::string_view::npos) {
    sink_->append(text);
    return;
  }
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
  if (lastIndex_ != index - 1 || lastEnd_ != sink.size() || lastText_.size() != 1 ||
      lastText_[0] != c) {
    return false;
  }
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
  lastIndex_ = -2;
  return true;
}

void ExpressionWriter::openParen(int64_t index) {
  std::string& sink = *sink_;
  Group group{Kind::Paren};
  size_t nameSize = 0;
  if (lastIndex_ == index - 1 && lastEnd_ == sink.size() && lastDollar_ != index - 2) {
    nameSize = endingName(lastText_);
  }
  if (nameSize > 0) {
    std::string_view name = lastText_.substr(lastText_.size() - nameSize);
    sink.resize(sink.size() - nameSize);
    if (isFunction(name)) {
      group.call = Call::Known;
      group.open = sink.size();
      group.name = name;
      sink.append("([");
    } else {
      group.call = Call::Pending;
      group.pending = calls_->size();
      calls_->push_back({sink.size(), kOpenCall, static_cast<uint32_t>(names_.size()),
                         static_cast<uint32_t>(nameSize)});
      names_.append(name);
      sink.push_back('(');
    }
  } else {
    sink.push_back('(');
  }
  groups_.push_back(group);
  lastIndex_ = -2;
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
    if (group.call == Call::Known) {
      sink.append(kCallTail);
      sink.append(group.name);
    } else if (group.call == Call::Pending) {
      (*calls_)[group.pending].close = sink.size();
    }
  }
  sink.push_back(')');
  lastIndex_ = -2;
}

void ExpressionWriter::comma() {
  closeOperands(groups_.back());
  sink_->append(", ");
  lastIndex_ = -2;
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
  lastIndex_ = -2;
}

}  // namespace orv
