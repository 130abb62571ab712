/*
 * Keeps the open documents by uri and derives tokens, statements, functions and diagnostics from
 * their text on demand. An update starts a fresh Document, so neither cache outlives its text;
 * each is also rebuilt when asked for with other settings. The const methods fill the caches
 * without a lock, so only one thread at a time may query a Document.
 */
#include "lsp/documents.h"

namespace orv::lsp {

namespace {

void collectFunctions(const ParsedSource& source, const std::vector<Statement>& statements,
                      std::vector<FunctionDefinition>& into) {
  for (const Statement& statement : statements) {
    // A func without a name is not recorded, but its children are still walked. A parent goes in
    // before them, which gives source order.
    if (statement.kind == StatementKind::Func && statement.name != kNoToken) {
      FunctionDefinition function;
      function.name = source.tokens.text(statement.name);
      function.spelling = source.tokens.spelling(*source.text, statement.name);
      function.parameters = parameterList(source, statement);
      function.nameRange = rangeOf(source, statement.name, statement.name + 1);
      function.range = rangeOf(source, statement.first, statement.last);
      into.push_back(std::move(function));
    }
    collectFunctions(source, statement.children, into);
  }
}

}  // namespace

// Members are built in the order documents.h declares them; tokens, statements and lines read
// earlier ones, so that order must hold.
ParsedSource::ParsedSource(std::shared_ptr<const std::string> source, Mode tokensMode)
    : text(std::move(source)),
      mode(tokensMode),
      tokens(tokenize(*text, mode)),
      statements(outline(tokens, mode)),
      lines(*text) {
  collectFunctions(*this, statements, functions);
}

std::string parameterList(const ParsedSource& source, const Statement& function) {
  std::string list = "(";
  for (size_t i = 0; i < function.parameters.size(); ++i) {
    if (i > 0) list.append(", ");
    list.append(source.tokens.spelling(*source.text, function.parameters[i]));
  }
  list.push_back(')');
  return list;
}

Range rangeOf(const ParsedSource& source, size_t first, size_t last) {
  // An empty or overlong span gives an empty range at its first token, or at the end of the text
  // if there is none.
  if (first >= last || last > source.tokens.size()) {
    Position at = source.lines.positionOf(first < source.tokens.size() ? source.tokens.begin(first)
                                                                       : source.text->size());
    return {at, at};
  }
  return {source.lines.positionOf(source.tokens.begin(first)),
          source.lines.positionOf(source.tokens.end(last - 1))};
}

const ParsedSource& Document::parsed(Mode mode) const {
  // Asking for another mode replaces the cached source, so references from earlier calls may
  // dangle.
  if (!parsed_ || parsed_->mode != mode) parsed_ = std::make_shared<const ParsedSource>(text, mode);
  return *parsed_;
}

const std::vector<Diagnostic>& Document::diagnostics(const CheckOptions& options) const {
  // An option that changes what translate reports must be compared here, or a stale result comes
  // back.
  if (!checked_ || checked_->options.mode != options.mode ||
      checked_->options.warningOptions != options.warningOptions) {
    Translation result = translate(*text, options);
    recycleSqf(std::move(result.sqf));
    checked_ = std::make_shared<const Checked>(Checked{options, std::move(result.diagnostics)});
  }
  return checked_->diagnostics;
}

Document& Documents::update(const std::string& uri, int64_t version, std::string text) {
  Document& document = documents_[uri];
  // parsed() compares only the mode, so the old caches must go with the old text.
  document = Document();
  document.uri = uri;
  document.version = version;
  document.text = std::make_shared<const std::string>(std::move(text));
  return document;
}

void Documents::close(const std::string& uri) {
  // Pointers and references that find and update gave for this uri end here.
  documents_.erase(uri);
}

const Document* Documents::find(const std::string& uri) const {
  auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

}  // namespace orv::lsp
