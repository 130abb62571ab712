/*
 * Builds the JSON answers to hover, outline, definition, symbol search, completion and translation
 * requests. Apart from translation, they start from the ParsedSource that a Document gives for a
 * mode; its statements are half-open ranges of token indexes, which helpers turn into byte offsets
 * or line positions. Searches over functions take the open documents first, then the index's files
 * whose paths are not open, so that one file does not answer twice. Nothing is kept between calls;
 * what a request needs comes in as arguments.
 */
#include "lsp/features.h"

#include <algorithm>
#include <set>

#include "lsp/diagnosticsText.h"
#include "lsp/symbols.h"
#include "lsp/uri.h"

namespace orv::lsp {

namespace {

// The protocol's kinds.
constexpr int kSymbolFunction = 12;
constexpr int kSymbolVariable = 13;
// Completion items number their kinds apart from symbols: a function is 3 here but 12 as a symbol.
constexpr int kCompletionFunction = 3;
constexpr int kCompletionKeyword = 14;

Json positionJson(Position position) {
  return {{"line", position.line}, {"character", position.character}};
}

Json rangeJson(Range range) {
  return {{"start", positionJson(range.start)}, {"end", positionJson(range.end)}};
}

Json locationJson(const std::string& uri, Range range) {
  return {{"uri", uri}, {"range", rangeJson(range)}};
}

// Source offsets: from the first byte of a statement's first token to just past its last one.
size_t beginOf(const ParsedSource& source, const Statement& statement) {
  // A statement that starts past the last token begins at the end of the text, which keeps the
  // token lookup in range.
  return statement.first < source.tokens.size() ? source.tokens.begin(statement.first)
                                                : source.text->size();
}
size_t endOf(const ParsedSource& source, const Statement& statement) {
  // `last` is exclusive, so the last token is `last - 1`. A statement without tokens ends where it
  // begins, and so holds no offset.
  return statement.last > statement.first ? source.tokens.end(statement.last - 1)
                                          : beginOf(source, statement);
}

// The statement of `statements` (in source order) whose text holds `offset`, or null.
const Statement* containing(const ParsedSource& source, const std::vector<Statement>& statements,
                            size_t offset) {
  // A binary search, valid because the statements' beginnings ascend. It finds the first statement
  // that starts after `offset`, so the one before it is the sole candidate.
  auto after = std::partition_point(statements.begin(), statements.end(), [&](const Statement& s) {
    return beginOf(source, s) <= offset;
  });
  if (after == statements.begin()) return nullptr;
  const Statement& candidate = *(after - 1);
  // The end is exclusive. With statements at bytes 0 to 5 and 8 to 12, offset 8 gives the second,
  // while offset 6 picks the first as candidate and then yields null, since 6 is not below 5.
  return offset < endOf(source, candidate) ? &candidate : nullptr;
}

// Whether a statement translates differently inside a function than alone: a `return`, or a
// statement that holds one outside any function of its own.
bool dependsOnFunction(const Statement& statement) {
  if (statement.kind == StatementKind::Return) return true;
  // A `return` in here belongs to this function, which is translated along with it, so the search
  // does not go below.
  if (statement.kind == StatementKind::Func) return false;
  return std::any_of(statement.children.begin(), statement.children.end(), dependsOnFunction);
}

// The statement that a hover at `offset` shows: the innermost one there, unless its translation
// depends on the function around it; then that function, or the top-level statement outside any.
const Statement* hoveredStatement(const ParsedSource& source, size_t offset) {
  const Statement* topLevel = nullptr;
  const Statement* function = nullptr;
  const Statement* innermost = nullptr;
  const std::vector<Statement>* level = &source.statements;
  while (const Statement* inner = containing(source, *level, offset)) {
    if (!topLevel) topLevel = inner;
    innermost = inner;
    // Going deeper could end at a child that does not depend on the function, and the hover would
    // show that alone. Stopping here leaves `innermost` on the dependent statement, which the code
    // after the loop widens.
    if (dependsOnFunction(*inner)) break;
    // Overwritten on the way down, so it ends as the nearest function around the offset. A Func
    // never counts as dependent, so the break above does not pass one by.
    if (inner->kind == StatementKind::Func) function = inner;
    level = &inner->children;
  }
  if (innermost && dependsOnFunction(*innermost)) return function ? function : topLevel;
  return innermost;
}

// A fence longer than any run of backticks in `text`.
std::string fenceFor(std::string_view text) {
  size_t longest = 0;
  for (size_t run = 0, i = 0; i < text.size(); ++i) {
    // Counts the current run and starts again at any other character. Text with a run of three
    // backticks gets a fence of four; text with none gets the minimum of three.
    run = text[i] == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return std::string(std::max<size_t>(3, longest + 1), '`');
}

// A test by exclusion: empty text, string literals, single delimiters and keywords are refused,
// and the rest counts as a name. One that no function bears simply finds no definition.
bool isName(std::string_view text) {
  if (text.empty() || text[0] == '"') return false;
  if (text.size() == 1 && delimiters().find(text[0]) != text.npos) {
    return false;
  }
  for (std::string_view keyword : keywords()) {
    if (text == keyword) return false;
  }
  return true;
}

// The paths of the open documents, which the workspace index does not speak for.
std::set<std::string> openPaths(const Documents& documents) {
  std::set<std::string> paths;
  for (const auto& [uri, document] : documents.all()) {
    // A document whose URI gives no path adds nothing here, and so hides no indexed file.
    if (std::optional<std::string> path = pathOfUri(uri)) paths.insert(*path);
  }
  return paths;
}

// `range` spans the whole statement and `selection` just its name. `children` is an array from the
// start, since addFunctionSymbols appends to it and flattenSymbols walks it even for a variable.
Json documentSymbol(const std::string& name, std::string_view detail, int kind, Range range,
                    Range selection) {
  return {{"name", name},
          {"detail", detail},
          {"kind", kind},
          {"range", rangeJson(range)},
          {"selectionRange", rangeJson(selection)},
          {"children", Json::array()}};
}

// The functions among `statements` and below, each with its own nested ones as children.
void addFunctionSymbols(const ParsedSource& source, const std::vector<Statement>& statements,
                        Json& into) {
  for (const Statement& statement : statements) {
    // A statement that gives no symbol, a `func` without a name included, still has its children
    // searched; what they define goes to the current container.
    if (statement.kind != StatementKind::Func || statement.name == kNoToken) {
      addFunctionSymbols(source, statement.children, into);
      continue;
    }
    Json symbol = documentSymbol(source.tokens.spelling(*source.text, statement.name),
                                 parameterList(source, statement), kSymbolFunction,
                                 rangeOf(source, statement.first, statement.last),
                                 rangeOf(source, statement.name, statement.name + 1));
    // The children must be filled in before the next line moves the symbol away.
    addFunctionSymbols(source, statement.children, symbol["children"]);
    into.push_back(std::move(symbol));
  }
}

// DocumentSymbol objects as SymbolInformation ones, nested ones after their container.
void flattenSymbols(const std::string& uri, const Json& symbols, const std::string& container,
                    Json& into) {
  for (const Json& symbol : symbols) {
    Json information = {{"name", symbol["name"]},
                        {"kind", symbol["kind"]},
                        {"location", {{"uri", uri}, {"range", symbol["range"]}}}};
    // Top-level symbols arrive with an empty container and get no `containerName` field at all.
    if (!container.empty()) information["containerName"] = container;
    into.push_back(std::move(information));
    flattenSymbols(uri, symbol["children"], symbol["name"].get<std::string>(), into);
  }
}

}  // namespace

Json hover(const Document& document, Position position, const CheckOptions& options) {
  const ParsedSource& source = document.parsed(options.mode);
  const Statement* statement = hoveredStatement(source, source.lines.offsetOf(position));
  if (!statement) return nullptr;
  // Translates just this statement's tokens, which is why hoveredStatement must pick one that
  // means the same on its own.
  Translation sqf = translateTokens(source.tokens, statement->first, statement->last, options);
  if (!sqf.translated) return nullptr;
  std::string fence = fenceFor(sqf.sqf);
  std::string block = fence + "sqf\n" + sqf.sqf;
  // The closing fence must stand on a line of its own. Empty SQF adds no blank line, as the block
  // then already ends with the opening fence's line feed.
  if (!block.ends_with('\n')) block.push_back('\n');
  block.append(fence);
  // The range is that of the statement shown, which can be wider than the innermost one under the
  // cursor.
  return {{"contents", {{"kind", "markdown"}, {"value", block}}},
          {"range", rangeJson(rangeOf(source, statement->first, statement->last))}};
}

Json documentSymbols(const Document& document, bool hierarchical, Mode mode) {
  const ParsedSource& source = document.parsed(mode);
  Json symbols = Json::array();
  // Functions are gathered from any depth and variables from the top level alone, in two passes,
  // so the joint list needs the sort below.
  addFunctionSymbols(source, source.statements, symbols);
  for (const Statement& statement : source.statements) {
    if (statement.kind != StatementKind::Var || statement.name == kNoToken) continue;
    symbols.push_back(documentSymbol(source.tokens.spelling(*source.text, statement.name), "",
                                     kSymbolVariable,
                                     rangeOf(source, statement.first, statement.last),
                                     rangeOf(source, statement.name, statement.name + 1)));
  }
  // In source order, as an outline shows them.
  std::stable_sort(symbols.begin(), symbols.end(), [](const Json& a, const Json& b) {
    const Json& left = a["range"]["start"];
    const Json& right = b["range"]["start"];
    return std::pair(left["line"].get<size_t>(), left["character"].get<size_t>()) <
           std::pair(right["line"].get<size_t>(), right["character"].get<size_t>());
  });
  if (hierarchical) return symbols;
  Json flat = Json::array();
  // Flattening comes after the sort, so nested functions directly follow their container.
  flattenSymbols(document.uri, symbols, "", flat);
  return flat;
}

Json definition(const Document& document, Position position, const Documents& documents,
                const WorkspaceIndex& index, Mode mode) {
  const ParsedSource& source = document.parsed(mode);
  size_t offset = source.lines.offsetOf(position);
  size_t token = tokenAt(source.tokens, offset);
  // A cursor just after a name (before the '(' of a call) means that name.
  if ((token == kNoToken || !isName(source.tokens.text(token))) && offset > 0) {
    // With `foo(` and the cursor at offset 3, the token there is the parenthesis; offset 2 then
    // finds `foo`.
    token = tokenAt(source.tokens, offset - 1);
  }
  // Checked again because the second lookup can also miss or land on something that is no name.
  if (token == kNoToken || !isName(source.tokens.text(token))) return nullptr;
  std::string_view name = source.tokens.text(token);
  Json locations = Json::array();
  auto addFrom = [&](const std::string& uri, const std::vector<FunctionDefinition>& functions) {
    for (const FunctionDefinition& function : functions) {
      if (function.name == name) locations.push_back(locationJson(uri, function.nameRange));
    }
  };
  addFrom(document.uri, source.functions);
  // A definition in the document itself wins: the other documents and files are searched just when
  // it has none.
  if (!locations.empty()) return locations;
  for (const auto& [uri, other] : documents.all()) {
    if (uri != document.uri) addFrom(uri, other.parsed(mode).functions);
  }
  // An open file is answered for by its document, whose text may differ from what was indexed, so
  // its indexed entry is passed over.
  std::set<std::string> open = openPaths(documents);
  for (const auto& [path, file] : index.files()) {
    if (!open.contains(path)) addFrom(file->uri, file->functions);
  }
  // No match is answered with null, not with an empty array.
  if (locations.empty()) return nullptr;
  return locations;
}

Json workspaceSymbols(std::string_view query, const Documents& documents,
                      const WorkspaceIndex& index, Mode mode) {
  // Folds A to Z alone; other bytes, those of multibyte characters included, must match exactly.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto matches = [&](std::string_view name) {
    // A substring search, so `INIT` finds `fnInit`. An empty query matches every non-empty name,
    // because std::search then returns the beginning.
    return std::search(name.begin(), name.end(), query.begin(), query.end(),
                       [&](char a, char b) { return fold(a) == fold(b); }) != name.end();
  };
  Json symbols = Json::array();
  auto addFrom = [&](const std::string& uri, const std::vector<FunctionDefinition>& functions) {
    for (const FunctionDefinition& function : functions) {
      if (!matches(function.spelling)) continue;
      symbols.push_back({{"name", function.spelling},
                         {"kind", kSymbolFunction},
                         {"location", locationJson(uri, function.nameRange)}});
    }
  };
  for (const auto& [uri, document] : documents.all()) addFrom(uri, document.parsed(mode).functions);
  std::set<std::string> open = openPaths(documents);
  for (const auto& [path, file] : index.files()) {
    if (!open.contains(path)) addFrom(file->uri, file->functions);
  }
  return symbols;
}

// Takes no position: the list is the same wherever the cursor stands.
Json completion(const Documents& documents, const WorkspaceIndex& index, Mode mode) {
  Json items = Json::array();
  for (std::string_view keyword : keywords()) {
    items.push_back({{"label", keyword}, {"kind", kCompletionKeyword}});
  }
  std::set<std::string> offered;
  auto addFrom = [&](const std::vector<FunctionDefinition>& functions) {
    for (const FunctionDefinition& function : functions) {
      // The first definition of a spelling wins and later ones are dropped. Open documents are
      // added before indexed files, so their parameters are the ones shown.
      if (!offered.insert(function.spelling).second) continue;
      items.push_back({{"label", function.spelling},
                       {"kind", kCompletionFunction},
                       {"detail", function.spelling + function.parameters}});
    }
  };
  for (const auto& [uri, document] : documents.all()) addFrom(document.parsed(mode).functions);
  std::set<std::string> open = openPaths(documents);
  for (const auto& [path, file] : index.files()) {
    if (!open.contains(path)) addFrom(file->functions);
  }
  // `isIncomplete` false tells the client that it may narrow this list as the user types, without
  // asking again.
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

Reply translation(const std::string& uri, const Documents& documents, const CheckOptions& options) {
  const Document* document = documents.find(uri);
  // A null text, for a document that is not open, makes the other overload read the file.
  return translation(uri, document ? document->text : nullptr, options);
}

Reply translation(const std::string& uri, std::shared_ptr<const std::string> openText,
                  const CheckOptions& options) {
  // Declared out here because `text` views it until the function ends; an open text is kept alive
  // by the `openText` parameter instead.
  std::string fromDisk;
  std::string_view text;
  if (openText) {
    text = *openText;
  } else if (std::optional<std::string> path = pathOfUri(uri);
             path && readSource(*path, fromDisk)) {
    text = fromDisk;
  } else {
    // An unreadable URI is an error in the parameters, whereas a text that does not translate is
    // reported below as a failed request.
    return RpcError{rpc::kInvalidParams, "'" + uri + "' is neither open nor a readable file",
                    nullptr};
  }
  Translation result = translate(text, options);
  if (result.translated) return Json{{"sqf", result.sqf}};
  // The diagnostics come as JSON text and are parsed back, so that the error carries them as
  // structured data and not as one string.
  return RpcError{rpc::kRequestFailed,
                  result.message,
                  {{"diagnostics", Json::parse(diagnosticsText(uri, text, result.diagnostics))}}};
}

}  // namespace orv::lsp
