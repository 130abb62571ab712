#include "orv/commandForms.h"

#include "orv/lexicalRules.h"

namespace orv {

void CommandForms::take(int64_t index, std::string_view text, int64_t depth) {
  bool bracket = text == "(" || text == ")";
  // The innermost form may be waiting for one particular token; any other ends it as plain text,
  // and the token goes to the enclosing form.
  while (!open_.empty()) {
    Open& form = open_.back();
    if (form.wait == Wait::Name && !bracket) {
      form.wait = Wait::LeftOpen;
      return;
    }
    if ((form.wait == Wait::LeftOpen || form.wait == Wait::RightOpen) && text == "(") {
      form.wait = form.wait == Wait::LeftOpen ? Wait::LeftClose : Wait::RightClose;
      form.depth = depth;
      return;
    }
    if (form.wait == Wait::LeftClose || form.wait == Wait::RightClose) break;
    open_.pop_back();
  }
  // In an operand list, a "," at its own level and outside its "[" separates two operands.
  if (!open_.empty()) {
    Open& form = open_.back();
    if (text == "," && depth == form.depth + 1 && form.squares == 0) {
      ++(form.wait == Wait::LeftClose ? forms_[form.form].leftSeparators
                                      : forms_[form.form].rightSeparators);
    } else if (text.size() > 1 || (!text.empty() && !isDelimiter(text[0]))) {
      form.squares = bracketsAfter(text, form.squares);
    }
  }
  if (text == "$") {
    forms_.push_back({index});
    open_.push_back({forms_.size() - 1, Wait::Name, 0, 0});
    return;
  }
  // The ")" that brings the depth back to where an operand list opened closes it.
  if (text == ")" && !open_.empty() && depth == open_.back().depth + 1) {
    Open& form = open_.back();
    if (form.wait == Wait::LeftClose) {
      forms_[form.form].leftClose = index;
      form.wait = Wait::RightOpen;
    } else {
      forms_[form.form].rightClose = index;
      open_.pop_back();
    }
  }
}

void CommandForms::write(const TokenList& tokens, int64_t stop, ExpressionWriter& writer) {
  auto text = [&tokens](int64_t i) { return tokens[static_cast<size_t>(i)].token; };
  auto hasLeft = [](const Form& form) { return form.leftClose > form.dollar + 3; };
  auto hasRight = [](const Form& form) { return form.rightClose > form.leftClose + 2; };
  std::vector<const Form*> within;  // the complete forms around the current token, innermost last
  size_t next = 0;
  writer.writingForms();
  for (int64_t i = forms_.front().dollar; i < stop;) {
    while (next < forms_.size() && (forms_[next].rightClose < 0 || forms_[next].dollar < i)) ++next;
    if (next < forms_.size() && forms_[next].dollar == i) {
      const Form& form = forms_[next++];
      within.push_back(&form);
      writer.text("(");
      if (hasLeft(form)) {
        writer.text(form.leftSeparators > 0 ? "[" : "(");
        writer.openList();
      }
      i += 3;  // `$`, the name and "("
      continue;
    }
    if (!within.empty()) {
      const Form& form = *within.back();
      if (i == form.leftClose) {
        if (hasLeft(form)) {
          writer.closeList();
          writer.text(form.leftSeparators > 0 ? "] " : ") ");
        }
        writer.text(text(form.dollar + 1));
        if (hasRight(form)) {
          writer.text(form.rightSeparators > 0 ? " [" : " (");
          writer.openList();
        }
        i += 2;  // ")" and "("
        continue;
      }
      if (i == form.rightClose) {
        if (hasRight(form)) {
          writer.closeList();
          writer.text(form.rightSeparators > 0 ? "]" : ")");
        }
        writer.text(")");
        within.pop_back();
        ++i;
        continue;
      }
    }
    writer.token(i, text(i));
    ++i;
  }
}

}  // namespace orv
